// A plain 32-bit picture: pixels are 0xAARRGGBB, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tunnelux {

// Holds a picture as one packed pixel array, row after row, with helpers that pack and split its
// colours. at() checks no bounds, so callers keep x and y inside the picture.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Channels must be 0 to 255, as a larger value would spill into its neighbour; (255, 1, 2, 3)
// gives 0xFF010203.
inline uint32_t packArgb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}
inline int channelA(uint32_t c) { return static_cast<int>(c >> 24); }
inline int channelR(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int channelG(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int channelB(uint32_t c) { return static_cast<int>(c & 0xFF); }

}  // namespace tunnelux
