// Four float lanes for the software device's pixel pipeline: SSE2 where the compiler
// has it, plain arrays elsewhere. Every operation works lane by lane with the same
// single-precision arithmetic as the scalar expression it replaces, so both forms
// give the same bits.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Inlines a function of the pixel pipeline even where the compiler would not.
#if defined(__GNUC__)
#define TUNNELUX_INLINE inline __attribute__((always_inline))
#else
#define TUNNELUX_INLINE inline
#endif

namespace tunnelux {

#if defined(__SSE2__)

struct F4 {
    __m128 v;

    static F4 set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
    static F4 splat(float s) { return {_mm_set1_ps(s)}; }
    float lane0() const { return _mm_cvtss_f32(v); }
    float lane1() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
    float lane2() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))); }
    float lane3() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
};

inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }

/// Each lane clamped to 0..1, scaled to 0..255 and rounded half up, packed back into
/// bytes in lane order (lane 0 in the low byte).
inline uint32_t packUnit(F4 x) {
    __m128 c = _mm_min_ps(_mm_max_ps(x.v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}

/// Bilinear mix of four texels with weights in 1/256 steps, per byte lane:
/// ((c00 (256 - ax) + c10 ax) (256 - ay) + (c01 (256 - ax) + c11 ax) ay) / (255 * 65536).
TUNNELUX_INLINE F4 bilinearBytes(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t ax, uint32_t ay) {
    __m128i z = _mm_setzero_si128();
    auto pairs = [z](uint32_t a, uint32_t b) {
        __m128i wa = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), z);
        __m128i wb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), z);
        return _mm_unpacklo_epi16(wa, wb);  // a0 b0 a1 b1 a2 b2 a3 b3
    };
    __m128i wx = _mm_set1_epi32(static_cast<int>((256 - ax) | (ax << 16)));
    __m128 top = _mm_cvtepi32_ps(_mm_madd_epi16(pairs(p00, p10), wx));
    __m128 bottom = _mm_cvtepi32_ps(_mm_madd_epi16(pairs(p01, p11), wx));
    // Products and sum stay below 2^24, so the float arithmetic is exact.
    __m128 sum = _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(static_cast<float>(256 - ay))),
                            _mm_mul_ps(bottom, _mm_set1_ps(static_cast<float>(ay))));
    return {_mm_mul_ps(sum, _mm_set1_ps(1.0f / (255.0f * 65536.0f)))};
}

/// The same mix with the weights already in lanes: `wx` holds (256 - ax) | ax << 16 in
/// every 32-bit lane, `wyTop` and `wyBottom` hold 256 - ay and ay.
TUNNELUX_INLINE F4 bilinearBytes(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, __m128i wx, __m128 wyTop,
                                 __m128 wyBottom) {
    __m128i z = _mm_setzero_si128();
    auto pairs = [z](uint32_t a, uint32_t b) {
        __m128i wa = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), z);
        __m128i wb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), z);
        return _mm_unpacklo_epi16(wa, wb);
    };
    __m128 top = _mm_cvtepi32_ps(_mm_madd_epi16(pairs(p00, p10), wx));
    __m128 bottom = _mm_cvtepi32_ps(_mm_madd_epi16(pairs(p01, p11), wx));
    __m128 sum = _mm_add_ps(_mm_mul_ps(top, wyTop), _mm_mul_ps(bottom, wyBottom));
    return {_mm_mul_ps(sum, _mm_set1_ps(1.0f / (255.0f * 65536.0f)))};
}

#else

struct F4 {
    float l[4];

    static F4 set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
    static F4 splat(float s) { return {{s, s, s, s}}; }
    float lane0() const { return l[0]; }
    float lane1() const { return l[1]; }
    float lane2() const { return l[2]; }
    float lane3() const { return l[3]; }
};

inline F4 operator+(F4 a, F4 b) { return {{a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3]}}; }
inline F4 operator*(F4 a, F4 b) { return {{a.l[0] * b.l[0], a.l[1] * b.l[1], a.l[2] * b.l[2], a.l[3] * b.l[3]}}; }
inline F4 operator/(F4 a, F4 b) { return {{a.l[0] / b.l[0], a.l[1] / b.l[1], a.l[2] / b.l[2], a.l[3] / b.l[3]}}; }

inline uint32_t packUnit(F4 x) {
    uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        float c = x.l[i] > 0.0f ? x.l[i] : 0.0f;
        c = c < 1.0f ? c : 1.0f;
        r |= static_cast<uint32_t>(c * 255.0f + 0.5f) << (8 * i);
    }
    return r;
}

TUNNELUX_INLINE F4 bilinearBytes(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t ax, uint32_t ay) {
    F4 r;
    for (int i = 0; i < 4; ++i) {
        int s = 8 * i;
        uint32_t top = ((p00 >> s) & 0xFF) * (256 - ax) + ((p10 >> s) & 0xFF) * ax;
        uint32_t bottom = ((p01 >> s) & 0xFF) * (256 - ax) + ((p11 >> s) & 0xFF) * ax;
        r.l[i] = static_cast<float>(top * (256 - ay) + bottom * ay) * (1.0f / (255.0f * 65536.0f));
    }
    return r;
}

#endif

}  // namespace tunnelux
