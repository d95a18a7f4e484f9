// Mip-mapped 32-bit texture of the software device.
#pragma once

#include <vector>

#include "image.h"
#include "simd4.h"
#include "vec_math.h"

namespace tunnelux {

/// One level of a texture as the pixel pipeline reads it. Points into the texture,
/// which must outlive it.
struct TextureLevelView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool powerOfTwo = false;  // both sides: addresses wrap by masking
    int rowShift = 0;         // with powerOfTwo: log2 of the width
    // With powerOfTwo: the level with its first column repeated after the last and its
    // first row after the last, rows width + 1 apart, so that a texel and its right
    // neighbour are adjacent and the row below is one stride on, wrapping included.
    const uint32_t* padded = nullptr;
};

/// Where two samples fall in their levels: the texel left of and above each position
/// and the fractions towards the next texels in 1/256 steps (plenty for 8-bit texels).
struct TexelPositions {
    int ix[2], iy[2];
    uint32_t ax[2], ay[2];
    unsigned inside;  // bit k: sample k lies within 1e8 texels of the origin
#if defined(__SSE2__)
    __m128i wx;  // (256 - ax) | ax << 16 of sample 0 in lane 0, of sample 1 in lane 2
    __m128 ayf;  // ay of sample 0 in lane 1, of sample 1 in lane 3
#endif
};

/// Positions of samples at (u0, v0) and (u1, v1), lanes 0 to 3 of `uv`, in levels of
/// `size` = (width0, height0, width1, height1) texels: (u * width - 0.5, v * height - 0.5).
TUNNELUX_INLINE TexelPositions texelPositions(F4 uv, F4 size) {
    TexelPositions p;
#if defined(__SSE2__)
    __m128 f = _mm_sub_ps(_mm_mul_ps(uv.v, size.v), _mm_set1_ps(0.5f));
    __m128 limit = _mm_set1_ps(1e8f);
    __m128 in = _mm_and_ps(_mm_cmplt_ps(f, limit), _mm_cmpgt_ps(f, _mm_sub_ps(_mm_setzero_ps(), limit)));
    int m = _mm_movemask_ps(in);
    p.inside = ((m & 3) == 3 ? 1u : 0u) | ((m & 12) == 12 ? 2u : 0u);
    // Floor by truncation, one down where truncation went up (exact in this range).
    __m128i i = _mm_cvttps_epi32(f);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
    __m128i a = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(i)), _mm_set1_ps(256.0f)));
    p.wx = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), a), _mm_slli_epi32(a, 16));
    p.ayf = _mm_cvtepi32_ps(a);
    alignas(16) int ii[4], aa[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ii), i);
    _mm_store_si128(reinterpret_cast<__m128i*>(aa), a);
    for (int k = 0; k < 2; ++k) {
        p.ix[k] = ii[2 * k];
        p.iy[k] = ii[2 * k + 1];
        p.ax[k] = static_cast<uint32_t>(aa[2 * k]);
        p.ay[k] = static_cast<uint32_t>(aa[2 * k + 1]);
    }
#else
    p.inside = 0;
    for (int k = 0; k < 2; ++k) {
        float fx = uv.l[2 * k] * size.l[2 * k] - 0.5f, fy = uv.l[2 * k + 1] * size.l[2 * k + 1] - 0.5f;
        if (fx < 1e8f && fx > -1e8f && fy < 1e8f && fy > -1e8f) p.inside |= 1u << k;
        else fx = fy = 0;
        int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        ix -= static_cast<float>(ix) > fx ? 1 : 0;
        iy -= static_cast<float>(iy) > fy ? 1 : 0;
        p.ix[k] = ix;
        p.iy[k] = iy;
        p.ax[k] = static_cast<uint32_t>((fx - static_cast<float>(ix)) * 256.0f);
        p.ay[k] = static_cast<uint32_t>((fy - static_cast<float>(iy)) * 256.0f);
    }
#endif
    return p;
}

/// Bilinear mix of the four texels at sample `k` of `p` in `level`, addresses
/// wrapping: blue, green, red and alpha in 0..1 in lanes 0 to 3, zero outside.
TUNNELUX_INLINE F4 fetchBilinear(const TextureLevelView& level, const TexelPositions& p, int k) {
    if (!(p.inside & (1u << k))) return F4::splat(0);
    int ix = p.ix[k], iy = p.iy[k];
    const uint32_t* px = level.pixels;
    if (level.powerOfTwo) {
        int xm = level.width - 1, ym = level.height - 1;
        int x0 = ix & xm, x1 = (ix + 1) & xm;
        const uint32_t* row0 = px + (static_cast<size_t>(iy & ym) << level.rowShift);
        const uint32_t* row1 = px + (static_cast<size_t>((iy + 1) & ym) << level.rowShift);
        if (level.padded) {  // the same texels from the copy the four-pixel walk reads
            const size_t stride = static_cast<size_t>(level.width) + 1;
            x1 = x0 + 1;
            row0 = level.padded + static_cast<size_t>(iy & ym) * stride;
            row1 = row0 + stride;
        }
#if defined(__SSE2__)
        __m128i wx = k == 0 ? _mm_shuffle_epi32(p.wx, 0x00) : _mm_shuffle_epi32(p.wx, 0xAA);
        __m128 ay = k == 0 ? _mm_shuffle_ps(p.ayf, p.ayf, 0x55) : _mm_shuffle_ps(p.ayf, p.ayf, 0xFF);
        return bilinearBytes(row0[x0], row0[x1], row1[x0], row1[x1], wx, _mm_sub_ps(_mm_set1_ps(256.0f), ay), ay);
#else
        return bilinearBytes(row0[x0], row0[x1], row1[x0], row1[x1], p.ax[k], p.ay[k]);
#endif
    }
    auto wrap = [](int i, int n) {
        int m = i % n;
        return m < 0 ? m + n : m;
    };
    int x0 = wrap(ix, level.width), x1 = wrap(ix + 1, level.width);
    size_t w = static_cast<size_t>(level.width);
    const uint32_t* row0 = px + static_cast<size_t>(wrap(iy, level.height)) * w;
    const uint32_t* row1 = px + static_cast<size_t>(wrap(iy + 1, level.height)) * w;
    return bilinearBytes(row0[x0], row0[x1], row1[x0], row1[x1], p.ax[k], p.ay[k]);
}

/// The size lanes texelPositions takes for one level.
inline F4 levelSize(const TextureLevelView& a, const TextureLevelView& b) {
    return F4::set(static_cast<float>(a.width), static_cast<float>(a.height), static_cast<float>(b.width),
                   static_cast<float>(b.height));
}

/// Bilinear sample of `level` at (u, v) with wrapping addresses: blue, green, red and
/// alpha in 0..1 in lanes 0 to 3; zero far outside (beyond 1e8 texels).
inline F4 sampleLevel(const TextureLevelView& level, float u, float v) {
    return fetchBilinear(level, texelPositions(F4::set(u, v, u, v), levelSize(level, level)), 0);
}

/// A texture with its full chain of reduced levels (down to 1 x 1). Owns its pixels.
class Texture {
public:
    /// Builds the texture from `base` (any size). With `colourKeyBlack`, opaque black
    /// texels become transparent black before the chain is built. Each reduced level
    /// comes from the one above by a triangle (1-3-3-1) filter that mirrors at the edges.
    static Texture fromImage(const Image& base, bool colourKeyBlack);

    int levelCount() const { return static_cast<int>(levels_.size()); }
    const Image& level(int i) const { return levels_[static_cast<size_t>(i)]; }
    int width() const { return levels_.empty() ? 0 : levels_[0].width; }
    int height() const { return levels_.empty() ? 0 : levels_[0].height; }

    /// Bilinear sample of level `lod` (clamped to the chain) at (u, v) with wrapping
    /// addresses; returns red, green, blue, alpha in 0..1.
    Vec4 sample(float u, float v, int lod) const;
    /// Level `lod`, clamped to the chain, for sampleLevel.
    TextureLevelView view(int lod) const;

private:
    struct LevelInfo {
        bool powerOfTwo = false;
        int rowShift = 0;
        std::vector<uint32_t> padded;  // see TextureLevelView::padded
    };

    std::vector<Image> levels_;
    std::vector<LevelInfo> info_;  // one per level
};

/// The next smaller level of `src` by the mirrored triangle filter (exposed for tests).
Image reduceTriangleMirror(const Image& src);

}  // namespace tunnelux
