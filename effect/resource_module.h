// The effect library's own resources: bitmaps drawn by code and raw data, by number.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "image.h"

namespace tunnelux {

/// Numbered resources of one module. Bitmaps are produced on demand by their drawing
/// function; raw data is text held by the module. Plain value; copies are independent.
class ResourceModule {
public:
    /// The library's resources: bitmaps 155, 156, 159, 160, 161, 164, 165, 167, 168 and
    /// the tunnel vertex shader as raw data 157.
    static ResourceModule builtIn();

    void addBitmap(int number, std::function<Image()> draw) { bitmaps_[number] = std::move(draw); }
    void addRawData(int number, std::string data) { raw_[number] = std::move(data); }

    /// Draws bitmap `number` into `out`; false when there is no such bitmap.
    bool loadBitmap(int number, Image& out) const;
    /// Copies raw data `number` into `out`; false when there is no such resource.
    bool loadRawData(int number, std::string& out) const;

private:
    std::map<int, std::function<Image()>> bitmaps_;
    std::map<int, std::string> raw_;
};

}  // namespace tunnelux
