/*
 * Turns an image into a chain of halved levels and samples them bilinearly. Texture::fromImage
 * first fills levels_ down to 1 x 1, then adds one info_ entry per level, so both vectors share an
 * index. view clamps the requested level and hands out pointers into those vectors; sample reads
 * through view and sampleLevel.
 */
#include "texture.h"

#include <algorithm>
#include <cmath>

namespace tunnelux {
namespace {

// Reflection repeats the edge texel: with n = 4, index -1 gives 0 and index 4 gives 3.
int mirror(int i, int n) {
    if (i < 0) return std::min(-i - 1, n - 1);
    if (i >= n) return std::max(2 * n - i - 1, 0);
    return i;
}

// One axis of the reduction: weights 1, 3, 3, 1 over the texels 2k-1 .. 2k+2.
void reduceRow(const float* src, int n, int stride, float* dst, int outN, int outStride) {
    static const float kW[4] = {1.0f / 8, 3.0f / 8, 3.0f / 8, 1.0f / 8};
    for (int k = 0; k < outN; ++k) {
        float acc[4] = {0, 0, 0, 0};
        for (int t = 0; t < 4; ++t) {
            // A single texel feeds all four taps. Otherwise, with n = 4 and k = 1, the taps are 1,
            // 2, 3 and 4, the last mirrored to 3.
            int i = n == 1 ? 0 : mirror(2 * k - 1 + t, n);
            for (int c = 0; c < 4; ++c) acc[c] += kW[t] * src[i * stride + c];
        }
        for (int c = 0; c < 4; ++c) dst[k * outStride + c] = acc[c];
    }
}

}  // namespace

Image reduceTriangleMirror(const Image& src) {
    int w = src.width, h = src.height;
    // Odd sides drop the fraction, 5 giving 2, and the lower bound of 1 lets the long side of an 8
    // x 1 image keep shrinking.
    int ow = std::max(1, w / 2), oh = std::max(1, h / 2);
    std::vector<float> in(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < src.pixels.size(); ++i) {
        uint32_t p = src.pixels[i];
        in[i * 4 + 0] = static_cast<float>(channelA(p));
        in[i * 4 + 1] = static_cast<float>(channelR(p));
        in[i * 4 + 2] = static_cast<float>(channelG(p));
        in[i * 4 + 3] = static_cast<float>(channelB(p));
    }
    // Horizontal pass (w -> ow), then vertical (h -> oh).
    std::vector<float> mid(static_cast<size_t>(ow) * h * 4);
    for (int y = 0; y < h; ++y)
        if (w == 1) std::copy_n(&in[static_cast<size_t>(y) * 4], 4, &mid[static_cast<size_t>(y) * 4]);
        else reduceRow(&in[static_cast<size_t>(y) * w * 4], w, 4, &mid[static_cast<size_t>(y) * ow * 4], ow, 4);
    std::vector<float> out(static_cast<size_t>(ow) * oh * 4);
    // A column is a row whose texels lie ow * 4 floats apart, so reduceRow serves this pass too.
    for (int x = 0; x < ow; ++x)
        reduceRow(&mid[static_cast<size_t>(x) * 4], h, ow * 4, &out[static_cast<size_t>(x) * 4], oh, ow * 4);
    Image r(ow, oh);
    for (size_t i = 0; i < r.pixels.size(); ++i) {
        // Rounding to nearest keeps the levels from darkening step by step down the chain.
        auto ch = [&](int c) { return std::clamp(static_cast<int>(out[i * 4 + static_cast<size_t>(c)] + 0.5f), 0, 255); };
        r.pixels[i] = packArgb(ch(0), ch(1), ch(2), ch(3));
    }
    return r;
}

Texture Texture::fromImage(const Image& base, bool colourKeyBlack) {
    Texture t;
    Image top = base;
    // The key compares all 32 bits, alpha included, and runs first so that reduced levels get
    // averaged alpha at the borders of keyed areas.
    if (colourKeyBlack)
        for (uint32_t& p : top.pixels)
            if (p == 0xFF000000u) p = 0;
    t.levels_.push_back(std::move(top));
    while (t.levels_.back().width > 1 || t.levels_.back().height > 1)
        t.levels_.push_back(reduceTriangleMirror(t.levels_.back()));
    for (const Image& img : t.levels_) {
        LevelInfo info;
        info.powerOfTwo = (img.width & (img.width - 1)) == 0 && (img.height & (img.height - 1)) == 0;
        while ((1 << info.rowShift) < img.width) ++info.rowShift;
        if (info.powerOfTwo) {
            // A 4 x 4 level is stored as 5 x 5, column 4 repeating column 0, so a bilinear read at
            // the last texel finds its wrapped neighbour next to it.
            const size_t stride = static_cast<size_t>(img.width) + 1;
            info.padded.resize(stride * (static_cast<size_t>(img.height) + 1));
            for (int y = 0; y <= img.height; ++y)
                for (int x = 0; x <= img.width; ++x)
                    info.padded[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] =
                        img.at(x % img.width, y % img.height);
        }
        t.info_.push_back(std::move(info));
    }
    return t;
}

TextureLevelView Texture::view(int lod) const {
    if (levels_.empty()) return {};
    const size_t i = static_cast<size_t>(std::clamp(lod, 0, levelCount() - 1));
    const Image& img = levels_[i];
    const LevelInfo& info = info_[i];
    return {img.pixels.data(), img.width, img.height, info.powerOfTwo, info.rowShift,
            info.padded.empty() ? nullptr : info.padded.data()};
}

Vec4 Texture::sample(float u, float v, int lod) const {
    if (levels_.empty()) return {};
    F4 bgra = sampleLevel(view(lod), u, v);
    return {bgra.lane2(), bgra.lane1(), bgra.lane0(), bgra.lane3()};
}

}  // namespace tunnelux
