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
};

namespace detail {

inline int wrapAddress(int i, int n, bool powerOfTwo) {
    if (powerOfTwo) return i & (n - 1);
    int m = i % n;
    return m < 0 ? m + n : m;
}

inline F4 fetchBilinear(const TextureLevelView& level, int ix, int iy, uint32_t ax, uint32_t ay) {
    int x0 = wrapAddress(ix, level.width, level.powerOfTwo), x1 = wrapAddress(ix + 1, level.width, level.powerOfTwo);
    size_t w = static_cast<size_t>(level.width);
    const uint32_t* row0 = level.pixels + static_cast<size_t>(wrapAddress(iy, level.height, level.powerOfTwo)) * w;
    const uint32_t* row1 = level.pixels + static_cast<size_t>(wrapAddress(iy + 1, level.height, level.powerOfTwo)) * w;
    return bilinearBytes(row0[x0], row0[x1], row1[x0], row1[x1], ax, ay);
}

}  // namespace detail

/// Bilinear sample of `level` at (u, v) with wrapping addresses: blue, green, red and
/// alpha in 0..1 in lanes 0 to 3. Zero far outside (|u|, |v| beyond 1e8 texels).
/// The texel position is (u * width - 0.5, v * height - 0.5); its fraction is taken in
/// 1/256 steps, plenty for 8-bit texels.
inline F4 sampleLevel(const TextureLevelView& level, float u, float v) {
#if defined(__SSE2__)
    __m128 f = _mm_sub_ps(_mm_mul_ps(_mm_setr_ps(u, v, 0, 0), _mm_setr_ps(static_cast<float>(level.width),
                                                                           static_cast<float>(level.height), 0, 0)),
                          _mm_setr_ps(0.5f, 0.5f, 0, 0));
    __m128 limit = _mm_set1_ps(1e8f);
    __m128 inside = _mm_and_ps(_mm_cmplt_ps(f, limit), _mm_cmpgt_ps(f, _mm_sub_ps(_mm_setzero_ps(), limit)));
    if ((_mm_movemask_ps(inside) & 3) != 3) return F4::splat(0);
    // Floor by truncation, one down where truncation went up (exact in this range).
    __m128i i = _mm_cvttps_epi32(f);
    __m128 fi = _mm_cvtepi32_ps(i);
    __m128i up = _mm_castps_si128(_mm_cmpgt_ps(fi, f));
    i = _mm_add_epi32(i, up);  // the mask is -1 where one down is due
    fi = _mm_cvtepi32_ps(i);
    __m128i a = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, fi), _mm_set1_ps(256.0f)));
    int ix = _mm_cvtsi128_si32(i), iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, _MM_SHUFFLE(1, 1, 1, 1)));
    uint32_t ax = static_cast<uint32_t>(_mm_cvtsi128_si32(a));
    uint32_t ay = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 1, 1, 1))));
    return detail::fetchBilinear(level, ix, iy, ax, ay);
#else
    float fx = u * static_cast<float>(level.width) - 0.5f;
    float fy = v * static_cast<float>(level.height) - 0.5f;
    if (!(fx < 1e8f && fx > -1e8f && fy < 1e8f && fy > -1e8f)) return F4::splat(0);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    ix -= static_cast<float>(ix) > fx ? 1 : 0;
    iy -= static_cast<float>(iy) > fy ? 1 : 0;
    uint32_t ax = static_cast<uint32_t>((fx - static_cast<float>(ix)) * 256.0f);
    uint32_t ay = static_cast<uint32_t>((fy - static_cast<float>(iy)) * 256.0f);
    return detail::fetchBilinear(level, ix, iy, ax, ay);
#endif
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
    std::vector<Image> levels_;
};

/// The next smaller level of `src` by the mirrored triangle filter (exposed for tests).
Image reduceTriangleMirror(const Image& src);

}  // namespace tunnelux
