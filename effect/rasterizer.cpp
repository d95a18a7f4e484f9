#include "rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tunnelux {
namespace {

constexpr int kMaxPolygon = 12;
constexpr float kMinW = 1e-5f;
constexpr int kLayers = 2;

// A clip-space corner with the texture coordinates of up to two layers.
struct LayeredVertex {
    Vec4 pos;
    Vec4 color;
    float u[kLayers] = {0, 0}, v[kLayers] = {0, 0};
};

LayeredVertex lerp(const LayeredVertex& a, const LayeredVertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    LayeredVertex r;
    for (int i = 0; i < 4; ++i) {
        r.pos[i] = mix(a.pos[i], b.pos[i]);
        r.color[i] = mix(a.color[i], b.color[i]);
    }
    for (int l = 0; l < kLayers; ++l) {
        r.u[l] = mix(a.u[l], b.u[l]);
        r.v[l] = mix(a.v[l], b.v[l]);
    }
    return r;
}

// Keeps the part of the polygon where dist(v) >= 0 (Sutherland-Hodgman, one plane).
template <typename Dist>
int clipPolygon(const LayeredVertex* in, int n, LayeredVertex* out, Dist dist) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const LayeredVertex& cur = in[i];
        const LayeredVertex& nxt = in[(i + 1) % n];
        float dc = dist(cur), dn = dist(nxt);
        if (dc >= 0 && m < kMaxPolygon) out[m++] = cur;
        if ((dc >= 0) != (dn >= 0) && m < kMaxPolygon) out[m++] = lerp(cur, nxt, dc / (dc - dn));
    }
    return m;
}

// A corner after the divide; what is interpolated is premultiplied by 1 / w.
struct ScreenVertex {
    float x, y, z, iw;
    F4 colour;  // blue, green, red, alpha
    F4 tex;     // u and v of layer 0, then of layer 1
};

ScreenVertex toScreen(const LayeredVertex& c, int width, int height) {
    ScreenVertex s;
    s.iw = 1.0f / c.pos.w;
    s.x = (c.pos.x * s.iw + 1.0f) * 0.5f * static_cast<float>(width);
    s.y = (1.0f - c.pos.y * s.iw) * 0.5f * static_cast<float>(height);
    s.z = c.pos.z * s.iw;
    F4 iw = F4::splat(s.iw);
    s.colour = F4::set(c.color.z, c.color.y, c.color.x, c.color.w) * iw;
    s.tex = F4::set(c.u[0], c.v[0], c.u[1], c.v[1]) * iw;
    return s;
}

float blendFactor(BlendFactor f, float srcAlpha) {
    switch (f) {
        case BlendFactor::Zero: return 0;
        case BlendFactor::One: return 1;
        case BlendFactor::SrcAlpha: return srcAlpha;
        case BlendFactor::InvSrcAlpha: return 1 - srcAlpha;
    }
    return 1;
}

bool isTopLeft(float dx, float dy) { return (dy == 0 && dx > 0) || dy < 0; }

// Level of detail from the texel area the triangle covers per pixel of screen area;
// `layer` picks the texture coordinates.
int chooseLod(const Texture* tex, const ScreenVertex* v, int layer, float screenArea) {
    if (!tex || tex->levelCount() <= 1) return 0;
    float u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        float tu = layer == 0 ? v[i].tex.lane0() : v[i].tex.lane2();
        float tv = layer == 0 ? v[i].tex.lane1() : v[i].tex.lane3();
        u[i] = tu / v[i].iw * static_cast<float>(tex->width());
        w[i] = tv / v[i].iw * static_cast<float>(tex->height());
    }
    float texelArea = std::fabs((u[1] - u[0]) * (w[2] - w[0]) - (w[1] - w[0]) * (u[2] - u[0]));
    float ratio = texelArea / std::max(screenArea, 1e-6f);
    if (ratio <= 1) return 0;
    return static_cast<int>(0.5f * std::log2(ratio) + 0.5f);
}

// What a layer's pixel pipeline does, as template flags, so that each combination
// runs without tests of states it does not use.
enum PipelineFlag : unsigned {
    kTextured = 1,
    kDepthTest = 2,
    kDepthWrite = 4,   // only with kDepthTest
    kBlend = 8,
    kAdditive = 16,    // with kBlend: both factors one
    kAlphaTest = 32,
    kFlagCount = 64,
};

unsigned pipelineFlags(const RenderStates& st, const Texture* tex) {
    unsigned f = 0;
    if (tex && tex->levelCount() > 0) f |= kTextured;
    if (st.zEnable) f |= kDepthTest | (st.zWrite ? kDepthWrite : 0u);
    if (st.alphaBlend) {
        f |= kBlend;
        if (st.srcBlend == BlendFactor::One && st.destBlend == BlendFactor::One) f |= kAdditive;
    }
    if (st.alphaTest) f |= kAlphaTest;
    return f;
}

struct LayerContext {
    TextureLevelView level;
    BlendFactor srcBlend = BlendFactor::One, destBlend = BlendFactor::Zero;
    float alphaRef = 0;
};

LayerContext layerContext(const RenderStates& st, const Texture* tex, int lod) {
    LayerContext c;
    if (tex) c.level = tex->view(lod);
    c.srcBlend = st.srcBlend;
    c.destBlend = st.destBlend;
    c.alphaRef = static_cast<float>(st.alphaRef);
    return c;
}

// The byte values divided by 255, as a table: the same bits as dividing, without the
// division's latency.
struct UnitTable {
    float value[256];
    constexpr UnitTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = static_cast<float>(i) / 255.0f;
    }
};
constexpr UnitTable kUnit;

// The colour bytes of `c` (blue, green, red, alpha from the low byte up) over 255.
TUNNELUX_INLINE F4 unitBytes(uint32_t c) {
    return F4::set(kUnit.value[c & 0xFF], kUnit.value[(c >> 8) & 0xFF], kUnit.value[(c >> 16) & 0xFF],
                   kUnit.value[c >> 24]);
}

// One pixel through a layer: depth test, texture (modulating the diffuse colour, alpha
// from the texture), alpha test, blending, writes. `colour` is blue, green, red, alpha.
// `texels` holds where the layer's sample `k` falls.
template <unsigned F>
TUNNELUX_INLINE bool shade(const LayerContext& L, uint32_t& dst, float& depth, float z, F4 colour,
                           const TexelPositions& texels, int k) {
    if ((F & kDepthTest) && z > depth) return false;
    float alpha;
    if (F & kTextured) {
        F4 t = fetchBilinear(L.level, texels, k);
        alpha = t.lane3();
        colour = colour * t;
    } else {
        alpha = colour.lane3();
    }
    if ((F & kAlphaTest) && alpha * 255.0f <= L.alphaRef) return false;
    if (F & kBlend) {
        F4 d = unitBytes(dst);
        if (F & kAdditive) colour = colour + d;
        else
            colour =
                colour * F4::splat(blendFactor(L.srcBlend, alpha)) + d * F4::splat(blendFactor(L.destBlend, alpha));
    }
    dst = packUnit(colour) & 0xFFFFFFu;
    if (F & kDepthWrite) depth = z;
    return true;
}

// A triangle ready to fill: corners with positive area, its pixel box and the
// contexts of its layers.
struct Fill {
    FrameBuffer* fb;
    ScreenVertex v[3];
    float area;
    int minX, maxX, minY, maxY;
    LayerContext layer[kLayers];
    F4 levelSizes;  // width and height of each layer's level, for texelPositions
    RasterStats* stats;
};

constexpr unsigned kNoLayer = kFlagCount;

// The covered pixels of one row: n from lo to hi counts pixels from the box's left
// column. Edge k is at e[k] + n * step[k] there; a pixel centre is inside where every
// edge is positive, or zero on a top or left edge.
struct RowSpan {
    int lo, hi;
};

// `inverse[k]` is 1 / step[k] (any value where the step is zero): it only places the
// walks' start, which the walks then settle exactly.
TUNNELUX_INLINE RowSpan coveredSpan(const float* e, const float* step, const float* inverse, const bool* topLeft,
                                    int last) {
    auto inside = [&](int k, int n) {
        float value = e[k] + static_cast<float>(n) * step[k];
        return value > 0 || (value == 0 && topLeft[k]);
    };
    RowSpan span{0, last};
    for (int k = 0; k < 3 && span.lo <= span.hi; ++k) {
        if (step[k] == 0) {
            if (!inside(k, 0)) span.hi = -1;
            continue;
        }
        // Where the edge crosses the row, then the exact boundary next to it (the
        // edge value only grows, or only shrinks, along the row).
        float cross = std::clamp(-e[k] * inverse[k], -1.0f, static_cast<float>(last) + 1.0f);
        int n = static_cast<int>(cross);  // towards zero; the walks below settle it exactly
        if (step[k] > 0) {
            while (n > 0 && inside(k, n - 1)) --n;
            while (n <= last && !inside(k, n)) ++n;
            span.lo = std::max(span.lo, n);
        } else {
            while (n < last && inside(k, n + 1)) ++n;
            while (n >= 0 && !inside(k, n)) --n;
            span.hi = std::min(span.hi, n);
        }
    }
    return span;
}

#if defined(__SSE2__)
// The fused walk four pixels at a time: the pair of a first layer that replaces colour
// and depth with its texture (flags F0) and a textured second layer that tests depth
// and adds onto, or replaces, the first one's result. Both power-of-two levels.
constexpr unsigned kQuadFirst = kDepthTest | kDepthWrite | kTextured;

template <unsigned F0, unsigned F1>
constexpr bool quadWalk() {
    return F0 == kQuadFirst && F1 != kNoLayer && (F1 & kTextured) && (F1 & kDepthTest) &&
           (!(F1 & kBlend) || (F1 & kAdditive));
}

// Where one layer's samples of four pixels fall: the offset of each pixel's top-left
// texel in the padded level (its right neighbour next to it, the row below one stride
// on) and the weights, lane k for pixel k.
struct QuadTexels {
    alignas(16) int offset[4];
    __m128i wLeft, wRight;   // 256 - ax and ax, in both 16-bit halves of a lane
    __m128 wyTop, wyBottom;  // 256 - ay and ay
};

// Positions (u, v) of four pixels in a power-of-two level; false when one of them lies
// beyond 1e8 texels (or is not a number), which the pixel-by-pixel path serves.
TUNNELUX_INLINE bool quadTexels(__m128 u, __m128 v, const TextureLevelView& level, QuadTexels& q) {
    const __m128 half = _mm_set1_ps(0.5f), limit = _mm_set1_ps(1e8f);
    __m128 fx = _mm_sub_ps(_mm_mul_ps(u, _mm_set1_ps(static_cast<float>(level.width))), half);
    __m128 fy = _mm_sub_ps(_mm_mul_ps(v, _mm_set1_ps(static_cast<float>(level.height))), half);
    // |f| < 1e8 for both (not a number fails the comparison).
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 in = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(fx, magnitude), limit),
                           _mm_cmplt_ps(_mm_and_ps(fy, magnitude), limit));
    if (_mm_movemask_ps(in) != 15) return false;
    __m128i ix = _mm_cvttps_epi32(fx), iy = _mm_cvttps_epi32(fy);
    ix = _mm_add_epi32(ix, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(ix), fx)));
    iy = _mm_add_epi32(iy, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(iy), fy)));
    const __m128 scale = _mm_set1_ps(256.0f);
    __m128i ax = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fx, _mm_cvtepi32_ps(ix)), scale));
    __m128i ay = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fy, _mm_cvtepi32_ps(iy)), scale));
    __m128i left = _mm_sub_epi32(_mm_set1_epi32(256), ax);
    q.wLeft = _mm_or_si128(left, _mm_slli_epi32(left, 16));
    q.wRight = _mm_or_si128(ax, _mm_slli_epi32(ax, 16));
    q.wyBottom = _mm_cvtepi32_ps(ay);
    q.wyTop = _mm_sub_ps(scale, q.wyBottom);
    const __m128i xm = _mm_set1_epi32(level.width - 1), ym = _mm_set1_epi32(level.height - 1);
    const __m128i y0 = _mm_and_si128(iy, ym);
    // Rows of width + 1 texels: y * (width + 1) = (y << shift) + y.
    const __m128i row = _mm_add_epi32(_mm_sll_epi32(y0, _mm_cvtsi32_si128(level.rowShift)), y0);
    _mm_store_si128(reinterpret_cast<__m128i*>(q.offset), _mm_add_epi32(row, _mm_and_si128(ix, xm)));
    return true;
}

// The bilinear mixes of four pixels' samples, one channel a vector (blue, green, red,
// then alpha when kAlpha), with the same integers and rounding as bilinearBytes: the
// horizontal mix of 8-bit channels stays below 2^16, so it runs in 16-bit halves.
template <bool kAlpha>
TUNNELUX_INLINE void quadBilinear(const TextureLevelView& level, const QuadTexels& q, __m128* channel) {
    const uint32_t* const px = level.padded;
    const size_t stride = static_cast<size_t>(level.width) + 1;
    auto pair = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
    // Each pixel's texel pairs side by side, then sorted into one vector per corner.
    auto corners = [&](size_t down, __m128i& left, __m128i& right) {
        const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(px + q.offset[0] + down), pair(px + q.offset[1] + down)));
        const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(px + q.offset[2] + down), pair(px + q.offset[3] + down)));
        left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    __m128i p00, p10, p01, p11;
    corners(0, p00, p10);
    corners(stride, p01, p11);
    const __m128i bytes = _mm_set1_epi32(0x00FF00FF), low = _mm_set1_epi32(0xFFFF);
    auto mix = [&](__m128i a, __m128i b) {
        return _mm_add_epi16(_mm_mullo_epi16(a, q.wLeft), _mm_mullo_epi16(b, q.wRight));
    };
    auto even = [bytes](__m128i p) { return _mm_and_si128(p, bytes); };                      // blue, red
    auto odd = [bytes](__m128i p) { return _mm_and_si128(_mm_srli_epi32(p, 8), bytes); };  // green, alpha
    const __m128i topBR = mix(even(p00), even(p10)), bottomBR = mix(even(p01), even(p11));
    const __m128i topGA = mix(odd(p00), odd(p10)), bottomGA = mix(odd(p01), odd(p11));
    const __m128 unit = _mm_set1_ps(1.0f / (255.0f * 65536.0f));
    auto vertical = [&](__m128i top, __m128i bottom) {
        return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), q.wyTop),
                                     _mm_mul_ps(_mm_cvtepi32_ps(bottom), q.wyBottom)),
                          unit);
    };
    channel[0] = vertical(_mm_and_si128(topBR, low), _mm_and_si128(bottomBR, low));
    channel[1] = vertical(_mm_and_si128(topGA, low), _mm_and_si128(bottomGA, low));
    channel[2] = vertical(_mm_srli_epi32(topBR, 16), _mm_srli_epi32(bottomBR, 16));
    if (kAlpha) channel[3] = vertical(_mm_srli_epi32(topGA, 16), _mm_srli_epi32(bottomGA, 16));
}

// A channel clamped to 0..1, scaled to 0..255 and rounded half up, as packUnit does.
TUNNELUX_INLINE __m128i quadByte(__m128 x) {
    __m128 c = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

TUNNELUX_INLINE __m128i quadPack(const __m128i* b) {
    return _mm_or_si128(_mm_or_si128(b[0], _mm_slli_epi32(b[1], 8)), _mm_slli_epi32(b[2], 16));
}

// All ones in lane k where bit k of `mask` is set.
TUNNELUX_INLINE __m128i laneMask(int mask) {
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(mask), bits), bits);
}

// The number of bits set in each four-bit mask.
constexpr int kLaneCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Four pixels through both layers with the arithmetic of shade, one channel a vector;
// `colour` holds their diffuse blue, green and red. Returns the second layer's pass
// mask (one bit a pixel) and writes the colours of the pixels in `depthMask`.
template <unsigned F1>
TUNNELUX_INLINE int quadShade(uint32_t* dst, const __m128* colour, int depthMask, const TextureLevelView& px0,
                              const QuadTexels& q0, const TextureLevelView& px1, const QuadTexels& q1,
                              __m128 alphaRef) {
    __m128 t[4];
    __m128i first[3], second[3];
    quadBilinear<false>(px0, q0, t);
    for (int c = 0; c < 3; ++c) first[c] = quadByte(_mm_mul_ps(colour[c], t[c]));
    quadBilinear<(F1 & kAlphaTest) != 0>(px1, q1, t);
    __m128 pass = _mm_castsi128_ps(_mm_set1_epi32(-1));
    if (F1 & kAlphaTest) pass = _mm_cmpnle_ps(_mm_mul_ps(t[3], _mm_set1_ps(255.0f)), alphaRef);
    for (int c = 0; c < 3; ++c) {
        __m128 r = _mm_mul_ps(colour[c], t[c]);
        // The first layer's bytes over 255, as unitBytes reads them back.
        if (F1 & kBlend) r = _mm_add_ps(r, _mm_div_ps(_mm_cvtepi32_ps(first[c]), _mm_set1_ps(255.0f)));
        second[c] = quadByte(r);
    }
    __m128i passBits = _mm_castps_si128(pass);
    __m128i result =
        _mm_or_si128(_mm_and_si128(passBits, quadPack(second)), _mm_andnot_si128(passBits, quadPack(first)));
    __m128i keep = laneMask(depthMask);
    __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_and_si128(keep, result), _mm_andnot_si128(keep, old)));
    return _mm_movemask_ps(pass);
}

// A single textured layer added onto what is there, without depth (the sprites).
template <unsigned F0, unsigned F1>
constexpr bool quadAdd() {
    return F0 == (kTextured | kBlend | kAdditive) && F1 == kNoLayer;
}

// Four pixels of that layer: the texture times the diffuse blue, green and red in
// `colour`, plus the bytes already there over 255, written where `mask` has bits.
TUNNELUX_INLINE void quadAddShade(uint32_t* dst, const __m128* colour, int mask, const TextureLevelView& px,
                                  const QuadTexels& q) {
    __m128 t[4];
    quadBilinear<false>(px, q, t);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i byte = _mm_set1_epi32(0xFF);
    __m128i sum[3];
    for (int c = 0; c < 3; ++c) {
        __m128i bytes = _mm_and_si128(_mm_srli_epi32(old, 8 * c), byte);
        __m128 there = _mm_div_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(255.0f));
        sum[c] = quadByte(_mm_add_ps(_mm_mul_ps(colour[c], t[c]), there));
    }
    const __m128i keep = laneMask(mask);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_and_si128(keep, quadPack(sum)), _mm_andnot_si128(keep, old)));
}
#endif

// Fills the triangle row by row over exact spans (edge k is opposite corner k; its
// value is that corner's barycentric weight times the area). What is interpolated is
// evaluated at each span's first pixel from the weights and stepped from there by
// its change per pixel. Each covered pixel goes through layer 0, then through layer 1
// unless F1 is kNoLayer.
template <unsigned F0, unsigned F1>
void fillTriangle(const Fill& f) {
    constexpr bool kAnyTexture = (F0 & kTextured) || (F1 != kNoLayer && (F1 & kTextured));
    const ScreenVertex &v0 = f.v[0], &v1 = f.v[1], &v2 = f.v[2];
    const ScreenVertex* ea[3] = {&v1, &v2, &v0};
    const ScreenVertex* eb[3] = {&v2, &v0, &v1};
    float stepX[3], inverseStepX[3];
    bool topLeft[3];
    for (int k = 0; k < 3; ++k) {
        float dx = eb[k]->x - ea[k]->x, dy = eb[k]->y - ea[k]->y;
        stepX[k] = -dy;
        inverseStepX[k] = dy != 0 ? -1.0f / dy : 0.0f;
        topLeft[k] = isTopLeft(dx, dy);
    }
    const float invArea = 1.0f / f.area;
    const float d0 = stepX[0] * invArea, d1 = stepX[1] * invArea, d2 = stepX[2] * invArea;
    const float dIw = d0 * v0.iw + d1 * v1.iw + d2 * v2.iw, dZ = d0 * v0.z + d1 * v1.z + d2 * v2.z;
    const F4 D0 = F4::splat(d0), D1 = F4::splat(d1), D2 = F4::splat(d2);
    const F4 dColour = D0 * v0.colour + D1 * v1.colour + D2 * v2.colour;
    const F4 dTex = D0 * v0.tex + D1 * v1.tex + D2 * v2.tex;
    // Local copies: the compiler need not reload them after every pixel store.
    const LayerContext layer0 = f.layer[0], layer1 = f.layer[F1 != kNoLayer ? 1 : 0];
    const F4 levelSizes = f.levelSizes;
    uint32_t* const colourBuffer = f.fb->color.data();
    float* const depthBuffer = f.fb->depth.data();
    const size_t width = static_cast<size_t>(f.fb->width);
    const int last = f.maxX - f.minX;
    long written = 0;
#if defined(__SSE2__)
    const size_t pixelCount = f.fb->color.size();
    const bool quadLevels = layer0.level.padded && layer1.level.padded;
    const __m128 dZ4 = _mm_set1_ps(dZ), dIw4 = _mm_set1_ps(dIw), alphaRef4 = _mm_set1_ps(layer1.alphaRef);
    const __m128 dColour4[3] = {_mm_set1_ps(dColour.lane0()), _mm_set1_ps(dColour.lane1()),
                                _mm_set1_ps(dColour.lane2())};
    const __m128 dTex4[4] = {_mm_set1_ps(dTex.lane0()), _mm_set1_ps(dTex.lane1()), _mm_set1_ps(dTex.lane2()),
                             _mm_set1_ps(dTex.lane3())};
#endif
    for (int y = f.minY; y <= f.maxY; ++y) {
        float py = static_cast<float>(y) + 0.5f, px0 = static_cast<float>(f.minX) + 0.5f;
        float e[3];
        for (int k = 0; k < 3; ++k)
            e[k] = (eb[k]->x - ea[k]->x) * (py - ea[k]->y) - (eb[k]->y - ea[k]->y) * (px0 - ea[k]->x);
        RowSpan span = coveredSpan(e, stepX, inverseStepX, topLeft, last);
        if (span.lo > span.hi) continue;
        float lo = static_cast<float>(span.lo);
        float b0 = (e[0] + lo * stepX[0]) * invArea, b1 = (e[1] + lo * stepX[1]) * invArea;
        float b2 = (e[2] + lo * stepX[2]) * invArea;
        const float iw0 = b0 * v0.iw + b1 * v1.iw + b2 * v2.iw, z0 = b0 * v0.z + b1 * v1.z + b2 * v2.z;
        const F4 B0 = F4::splat(b0), B1 = F4::splat(b1), B2 = F4::splat(b2);
        const F4 colour0 = B0 * v0.colour + B1 * v1.colour + B2 * v2.colour;
        const F4 tex0 = B0 * v0.tex + B1 * v1.tex + B2 * v2.tex;
        size_t idx = static_cast<size_t>(y) * width + static_cast<size_t>(f.minX + span.lo);
        auto pixel = [&](int n, size_t i) {
            float fn = static_cast<float>(n);
            float z = z0 + fn * dZ;
            float& depth = depthBuffer[i];
            if ((F0 & kDepthTest) && z > depth) return;  // the second layer tests the same depth
            F4 N = F4::splat(fn);
            F4 w = F4::splat(1.0f / (iw0 + fn * dIw));
            F4 colour = (colour0 + N * dColour) * w;
            TexelPositions texels;
            if constexpr (kAnyTexture) texels = texelPositions((tex0 + N * dTex) * w, levelSizes);
            uint32_t& dst = colourBuffer[i];
            written += shade<F0>(layer0, dst, depth, z, colour, texels, 0) ? 1 : 0;
            if constexpr (F1 != kNoLayer) written += shade<F1>(layer1, dst, depth, z, colour, texels, 1) ? 1 : 0;
        };
        const int count = span.hi - span.lo + 1;
        int n = 0;
#if defined(__SSE2__)
        if constexpr (quadWalk<F0, F1>()) {
            if (quadLevels) {
                const __m128 z04 = _mm_set1_ps(z0), iw04 = _mm_set1_ps(iw0);
                const __m128 colour04[3] = {_mm_set1_ps(colour0.lane0()), _mm_set1_ps(colour0.lane1()),
                                            _mm_set1_ps(colour0.lane2())};
                const __m128 tex04[4] = {_mm_set1_ps(tex0.lane0()), _mm_set1_ps(tex0.lane1()),
                                         _mm_set1_ps(tex0.lane2()), _mm_set1_ps(tex0.lane3())};
                // The last group of a span may hang over its end: the lanes beyond it
                // repeat its last pixel (so they sample where the span does) and are read
                // and written back unchanged. The buffer's last pixels go one by one, as
                // does an end of one pixel, which costs less that way.
                const __m128 lastN = _mm_set1_ps(static_cast<float>(count - 1));
                for (; n + 2 <= count && idx + 4 <= pixelCount; n += 4, idx += 4) {
                    const int lanes = std::min(4, count - n);
                    const __m128 n4 = _mm_min_ps(
                        _mm_add_ps(_mm_set1_ps(static_cast<float>(n)), _mm_setr_ps(0, 1, 2, 3)), lastN);
                    const __m128 z4 = _mm_add_ps(z04, _mm_mul_ps(n4, dZ4));
                    float* depth = depthBuffer + idx;
                    const __m128 d4 = _mm_loadu_ps(depth);
                    const int mask = _mm_movemask_ps(_mm_cmpngt_ps(z4, d4)) & ((1 << lanes) - 1);
                    if (mask == 0) continue;
                    const __m128 w4 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(iw04, _mm_mul_ps(n4, dIw4)));
                    __m128 tc[4];
                    for (int c = 0; c < 4; ++c) tc[c] = _mm_mul_ps(_mm_add_ps(tex04[c], _mm_mul_ps(n4, dTex4[c])), w4);
                    QuadTexels q0, q1;
                    if (!quadTexels(tc[0], tc[1], layer0.level, q0) || !quadTexels(tc[2], tc[3], layer1.level, q1)) {
                        for (int k = 0; k < lanes; ++k) pixel(n + k, idx + static_cast<size_t>(k));
                        continue;
                    }
                    const __m128 keep = _mm_castsi128_ps(laneMask(mask));
                    _mm_storeu_ps(depth, _mm_or_ps(_mm_and_ps(keep, z4), _mm_andnot_ps(keep, d4)));
                    __m128 colour[3];
                    for (int c = 0; c < 3; ++c)
                        colour[c] = _mm_mul_ps(_mm_add_ps(colour04[c], _mm_mul_ps(n4, dColour4[c])), w4);
                    int second = quadShade<F1>(colourBuffer + idx, colour, mask, layer0.level, q0, layer1.level, q1,
                                               alphaRef4) & mask;
                    written += kLaneCount[mask] + kLaneCount[second];
                }
            }
        }
        if constexpr (quadAdd<F0, F1>()) {
            if (quadLevels) {
                const __m128 iw04 = _mm_set1_ps(iw0), u04 = _mm_set1_ps(tex0.lane0()), v04 = _mm_set1_ps(tex0.lane1());
                const __m128 colour04[3] = {_mm_set1_ps(colour0.lane0()), _mm_set1_ps(colour0.lane1()),
                                            _mm_set1_ps(colour0.lane2())};
                for (; n + 3 <= count && idx + 4 <= pixelCount; n += 4, idx += 4) {
                    const int mask = count - n >= 4 ? 15 : 7;
                    const __m128 n4 = _mm_add_ps(_mm_set1_ps(static_cast<float>(n)), _mm_setr_ps(0, 1, 2, 3));
                    const __m128 w4 = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(iw04, _mm_mul_ps(n4, dIw4)));
                    QuadTexels q;
                    if (!quadTexels(_mm_mul_ps(_mm_add_ps(u04, _mm_mul_ps(n4, dTex4[0])), w4),
                                    _mm_mul_ps(_mm_add_ps(v04, _mm_mul_ps(n4, dTex4[1])), w4), layer0.level, q)) {
                        for (int k = 0; k < 3 + (mask >> 3); ++k) pixel(n + k, idx + static_cast<size_t>(k));
                        continue;
                    }
                    __m128 colour[3];
                    for (int c = 0; c < 3; ++c)
                        colour[c] = _mm_mul_ps(_mm_add_ps(colour04[c], _mm_mul_ps(n4, dColour4[c])), w4);
                    quadAddShade(colourBuffer + idx, colour, mask, layer0.level, q);
                    written += kLaneCount[mask];
                }
            }
        }
#endif
        for (; n < count; ++n, ++idx) pixel(n, idx);
    }
    f.stats->pixelsWritten += written;
}

using FillFunction = void (*)(const Fill&);

template <unsigned F1, size_t... F0>
constexpr std::array<FillFunction, sizeof...(F0)> fillTable(std::index_sequence<F0...>) {
    return {&fillTriangle<static_cast<unsigned>(F0), F1>...};
}

template <size_t... F1>
constexpr std::array<FillFunction, sizeof...(F1)> fusedTable(std::index_sequence<F1...>) {
    return {&fillTriangle<kDepthTest | kDepthWrite | kTextured, static_cast<unsigned>(F1)>...};
}

// Single layers by their flags; fused pairs by the second layer's flags (the first
// is a textured layer that replaces colour and depth).
constexpr auto kSingleFills = fillTable<kNoLayer>(std::make_index_sequence<kFlagCount>{});
constexpr auto kFusedFills = fusedTable(std::make_index_sequence<kFlagCount>{});

// Culls, orders the corners, boxes the triangle and picks each layer's level; false
// when nothing is to be filled.
bool prepare(Fill& f, const RasterLayer* layers, int layerCount, ScreenVertex v0, ScreenVertex v1, ScreenVertex v2) {
    const RenderStates& st = *layers[0].states;
    float area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0 || !std::isfinite(area)) return false;
    if ((st.cull == CullMode::CounterClockwise && area < 0) || (st.cull == CullMode::Clockwise && area > 0))
        return false;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    f.stats->trianglesDrawn += layerCount;
    const FrameBuffer& fb = *f.fb;
    f.minX = std::max(0, static_cast<int>(std::floor(std::min({v0.x, v1.x, v2.x}))));
    f.maxX = std::min(fb.width - 1, static_cast<int>(std::ceil(std::max({v0.x, v1.x, v2.x}))));
    f.minY = std::max(0, static_cast<int>(std::floor(std::min({v0.y, v1.y, v2.y}))));
    f.maxY = std::min(fb.height - 1, static_cast<int>(std::ceil(std::max({v0.y, v1.y, v2.y}))));
    if (f.minX > f.maxX || f.minY > f.maxY) return false;  // wholly outside the frame
    f.v[0] = v0;
    f.v[1] = v1;
    f.v[2] = v2;
    f.area = area;
    for (int l = 0; l < layerCount; ++l)
        f.layer[l] = layerContext(*layers[l].states, layers[l].texture, chooseLod(layers[l].texture, f.v, l, area));
    f.levelSizes = levelSize(f.layer[0].level, f.layer[layerCount - 1].level);
    return true;
}

// Clips (a, b, c) against w > 0 and 0 <= z <= w and fills the pieces.
void rasterize(FrameBuffer& fb, const RasterLayer* layers, int layerCount, const LayeredVertex& a,
               const LayeredVertex& b, const LayeredVertex& c, FillFunction fill, RasterStats& stats) {
    stats.trianglesIn += layerCount;
    Fill f;
    f.fb = &fb;
    f.stats = &stats;
    auto within = [](const LayeredVertex& v) { return v.pos.w - kMinW >= 0 && v.pos.z >= 0 && v.pos.w - v.pos.z >= 0; };
    if (within(a) && within(b) && within(c)) {  // nothing to clip, as for most triangles
        if (prepare(f, layers, layerCount, toScreen(a, fb.width, fb.height), toScreen(b, fb.width, fb.height),
                    toScreen(c, fb.width, fb.height)))
            fill(f);
        return;
    }
    LayeredVertex bufA[kMaxPolygon] = {a, b, c};
    LayeredVertex bufB[kMaxPolygon];
    int n = clipPolygon(bufA, 3, bufB, [](const LayeredVertex& v) { return v.pos.w - kMinW; });
    n = clipPolygon(bufB, n, bufA, [](const LayeredVertex& v) { return v.pos.z; });
    n = clipPolygon(bufA, n, bufB, [](const LayeredVertex& v) { return v.pos.w - v.pos.z; });
    if (n < 3) return;
    ScreenVertex s[kMaxPolygon];
    for (int i = 0; i < n; ++i) s[i] = toScreen(bufB[i], fb.width, fb.height);
    for (int i = 1; i + 1 < n; ++i)
        if (prepare(f, layers, layerCount, s[0], s[i], s[i + 1])) fill(f);
}

LayeredVertex layered(const ClipVertex& c) {
    LayeredVertex v;
    v.pos = c.pos;
    v.color = c.color;
    v.u[0] = c.u;
    v.v[0] = c.v;
    return v;
}

}  // namespace

void rasterizeTriangle(FrameBuffer& fb, const RenderStates& states, const Texture* texture, const ClipVertex& a,
                       const ClipVertex& b, const ClipVertex& c, RasterStats& stats) {
    RasterLayer layer;
    layer.states = &states;
    layer.texture = texture;
    rasterize(fb, &layer, 1, layered(a), layered(b), layered(c), kSingleFills[pipelineFlags(states, texture)], stats);
}

bool layersFuse(const RenderStates& first, const RenderStates& second) {
    return first.zEnable && first.zWrite && !first.alphaBlend && !first.alphaTest && second.zEnable &&
           first.cull == second.cull;
}

void rasterizeTriangleLayers(FrameBuffer& fb, const RasterLayer (&layers)[2], const ClipVertex& a,
                             const ClipVertex& b, const ClipVertex& c, RasterStats& stats) {
    unsigned first = pipelineFlags(*layers[0].states, layers[0].texture);
    unsigned second = pipelineFlags(*layers[1].states, layers[1].texture);
    if (first != (kDepthTest | kDepthWrite | kTextured) || !layersFuse(*layers[0].states, *layers[1].states)) {
        // Not a pair this walk serves: each layer on its own (the same pixels either way
        // for a single triangle, since the first layer replaces what it covers).
        for (int l = 0; l < 2; ++l) {
            ClipVertex ca = a, cb = b, cc = c;
            ca.u = layers[l].u[0], ca.v = layers[l].v[0];
            cb.u = layers[l].u[1], cb.v = layers[l].v[1];
            cc.u = layers[l].u[2], cc.v = layers[l].v[2];
            rasterizeTriangle(fb, *layers[l].states, layers[l].texture, ca, cb, cc, stats);
        }
        return;
    }
    LayeredVertex corner[3] = {layered(a), layered(b), layered(c)};
    for (int i = 0; i < 3; ++i)
        for (int l = 0; l < 2; ++l) {
            corner[i].u[l] = layers[l].u[i];
            corner[i].v[l] = layers[l].v[i];
        }
    rasterize(fb, layers, 2, corner[0], corner[1], corner[2], kFusedFills[second], stats);
}

}  // namespace tunnelux
