/*
 * Computes the scene's pictures pixel by pixel from formulas, reading no image data. The star and
 * the diamond pass a yes/no test to drawShape, which smooths their edges by counting sample
 * points; the other pictures work out a brightness or colour once per pixel and soften it with
 * smoothstep or falloff curves. Computed levels are floats on a 0 to 255 scale until to8 rounds
 * them, and each picture comes out fully opaque.
 */
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace tunnelux {
namespace {

constexpr float kPi = 3.14159265358979f;

// Gives 0 up to e0, 1 from e1 on and an S-curve between: for 0.2, 0.5 and x = 0.35, t is 0.5 and
// so is the result. The two edges must differ, since their difference is the divisor.
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Adding one half before the cast rounds to the nearest level, and the clamp catches sums that
// leave the byte range.
int to8(float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); }

uint32_t grey(float level) {
    int g = to8(level);
    return packArgb(255, g, g, g);
}

// Coverage of a shape by 4 x 4 supersampling; `inside` takes coordinates relative to
// the picture centre in pixels.
template <typename Inside>
Image drawShape(int size, Inside inside) {
    Image img(size, size, 0xFF000000u);
    float half = static_cast<float>(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The 16 sample points sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. Eight
            // hits give 127.5, which becomes grey 128.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4 - half,
                                   static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4 - half)
                                ? 1
                                : 0;
            img.at(x, y) = grey(255.0f * static_cast<float>(hits) / 16);
        }
    return img;
}

}  // namespace

Image drawGlowRing(int r, int g, int b) {
    constexpr int kSize = 64;
    constexpr float kNearWhite = 235;
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - 32) / 32, dy = (static_cast<float>(y) + 0.5f - 32) / 32;
            float d = std::sqrt(dx * dx + dy * dy);
            float ring = smoothstep(0.2f, 0.5f, d);     // black centre up to the full colour
            float white = smoothstep(0.55f, 0.85f, d);  // the colour lightening to near-white at its edge
            float rim = 1.0f - smoothstep(0.88f, 1.0f, d);  // and dark again outside the ring
            auto channel = [&](int c) {
                float coloured = static_cast<float>(c) * ring;
                // Lightening moves each channel towards 235, from above as well as below: at d =
                // 0.7 white is 0.5 while ring and rim are 1, so 255 becomes 245 and 55 becomes
                // 145.
                return to8((coloured + (kNearWhite - coloured) * white) * rim);
            };
            img.at(x, y) = packArgb(255, channel(r), channel(g), channel(b));
        }
    return img;
}

Image drawWallPattern() {
    constexpr int kSize = 512;
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Each axis covers exactly one turn, so sines of whole multiples of fx and fy meet at
            // opposite edges. A fractional multiple in the phase would leave a visible seam.
            float fx = static_cast<float>(x) * 2 * kPi / kSize, fy = static_cast<float>(y) * 2 * kPi / kSize;
            // Sixteen lines across the height, each waving twice across the width.
            float phase = 16 * fy + 1.8f * std::sin(2 * fx) + 0.6f * std::sin(5 * fx + fy);
            // The absolute sine repeats every pi, so halving the phase puts one line at each
            // multiple of 2 pi.
            float line = std::fabs(std::sin(phase / 2));  // 0 on a line
            float lit = 1.0f - smoothstep(0.0f, 0.12f, line);
            // Levels run from 34 between the lines to 90 on them.
            img.at(x, y) = grey(34 + 56 * lit);
        }
    return img;
}

Image drawLogo() {
    constexpr int kSize = 32;
    Image img(kSize, kSize, 0xFF000000u);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float cx = static_cast<float>(x) + 0.5f - 16, cy = static_cast<float>(y) + 0.5f - 16;
            float d = std::sqrt(cx * cx + cy * cy);
            // Pixels left out here keep the opaque black the image was filled with.
            if (d > 14.5f) continue;
            float edge = 1.0f - smoothstep(13.5f, 14.5f, d);
            float wave = 1e9f;
            for (float base : {-6.0f, 0.0f, 6.0f})
                wave = std::min(wave, std::fabs(cy - base - 2.0f * std::sin(cx * 0.45f)));
            // wave is the vertical distance to the nearest of the three curves: fully white up to
            // 0.6 pixels away, no white from 1.4 on.
            float white = 1.0f - smoothstep(0.6f, 1.4f, wave);
            float r = 30 + 225 * white, g = 90 + 165 * white, b = 220 + 35 * white;
            img.at(x, y) = packArgb(255, to8(r * edge), to8(g * edge), to8(b * edge));
        }
    return img;
}

Image drawGlare() {
    constexpr int kSize = 64;
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float cx = (static_cast<float>(x) + 0.5f - 32) / 32, cy = (static_cast<float>(y) + 0.5f - 32) / 32;
            float d = std::sqrt(cx * cx + cy * cy);
            float angle = std::atan2(cy, cx);
            float core = std::exp(-d * d * 18);
            // The cosine's absolute value peaks eight times per turn, every 45 degrees, and the
            // high power narrows each peak to a ray that fades out at d = 1. The thin set is
            // turned by 11.25 degrees, is sharper and ends at 0.7.
            float rays = std::pow(std::fabs(std::cos(4 * angle)), 24.0f) * std::max(0.0f, 1 - d);
            float thin = std::pow(std::fabs(std::cos(4 * angle + kPi / 4)), 60.0f) * std::max(0.0f, 0.7f - d);
            // Core and rays overlap near the centre, so their sum is capped at full white.
            img.at(x, y) = grey(255 * std::min(1.0f, core + 0.9f * rays + 0.6f * thin));
        }
    return img;
}

Image drawStar() {
    constexpr float kOuter = 30, kInner = 12;
    return drawShape(64, [](float x, float y) {
        // Distance to the star's boundary along the ray from the centre (point up).
        float angle = std::atan2(x, -y);
        float sector = 2 * kPi / 5;
        // atan2 can be negative and fmod keeps the sign, so a full turn is added before folding
        // the angle into one 72-degree sector that starts and ends at a point.
        float a = std::fmod(angle + 2 * kPi, sector);
        float half = sector / 2;
        float t = std::fabs(a - half) / half;  // 1 at a point, 0 between points
        // Straight edge from an inner corner to an outer point, in polar form.
        float ix = kInner * std::sin(half), iy = kInner * std::cos(half);
        float ox = 0, oy = kOuter;
        float theta = (1 - t) * half;  // angle from the point's axis
        float ex = ox - ix, ey = oy - iy;
        float denom = std::sin(theta) * ey - std::cos(theta) * ex;
        // Where the ray at theta crosses the line from inner corner to outer point: 30 at theta =
        // 0, 12 at theta = 36 degrees.
        float rEdge = denom == 0 ? kOuter : (ix * ey - iy * ex) / denom;
        return std::sqrt(x * x + y * y) <= std::fabs(rEdge);
    });
}

Image drawDiamond() {
    // Reaches 30 pixels sideways and 17 up and down; (15, 8.5) lies on the edge, as 0.5 + 0.5 = 1.
    return drawShape(64, [](float x, float y) { return std::fabs(x) / 30 + std::fabs(y) / 17 <= 1; });
}

}  // namespace tunnelux
