/*
 * Fills a table of numbered resources and looks them up by number: bitmaps are stored as drawing
 * functions and rendered anew at each load, while raw data is held as text and copied out.
 */
#include "resource_module.h"

#include "artwork.h"

namespace tunnelux {

extern const char* const kTunnelShaderSource;

ResourceModule ResourceModule::builtIn() {
    ResourceModule m;
    m.addBitmap(155, [] { return drawGlowRing(172, 49, 213); });
    m.addBitmap(165, [] { return drawGlowRing(213, 49, 107); });
    m.addBitmap(164, [] { return drawGlowRing(36, 226, 130); });
    m.addBitmap(167, [] { return drawGlowRing(226, 188, 36); });
    m.addBitmap(156, drawWallPattern);
    m.addBitmap(159, drawLogo);
    m.addBitmap(160, drawGlare);
    m.addBitmap(161, drawStar);
    m.addBitmap(168, drawDiamond);
    m.addRawData(157, kTunnelShaderSource);
    return m;
}

bool ResourceModule::loadBitmap(int number, Image& out) const {
    auto it = bitmaps_.find(number);
    if (it == bitmaps_.end()) return false;
    out = it->second();
    // A drawing function that yields an empty image counts as a failure too, with `out` already
    // overwritten; an unknown number leaves `out` alone.
    return out.width > 0 && out.height > 0;
}

bool ResourceModule::loadRawData(int number, std::string& out) const {
    auto it = raw_.find(number);
    if (it == raw_.end()) return false;
    out = it->second;
    return true;
}

}  // namespace tunnelux
