#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace tunnelux {
namespace {

constexpr int kMaxPolygon = 12;
constexpr float kMinW = 1e-5f;

ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    ClipVertex r;
    for (int i = 0; i < 4; ++i) {
        r.pos[i] = mix(a.pos[i], b.pos[i]);
        r.color[i] = mix(a.color[i], b.color[i]);
    }
    r.u = mix(a.u, b.u);
    r.v = mix(a.v, b.v);
    return r;
}

// Keeps the part of the polygon where dist(v) >= 0 (Sutherland-Hodgman, one plane).
template <typename Dist>
int clipPolygon(const ClipVertex* in, int n, ClipVertex* out, Dist dist) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& cur = in[i];
        const ClipVertex& nxt = in[(i + 1) % n];
        float dc = dist(cur), dn = dist(nxt);
        if (dc >= 0 && m < kMaxPolygon) out[m++] = cur;
        if ((dc >= 0) != (dn >= 0) && m < kMaxPolygon) out[m++] = lerp(cur, nxt, dc / (dc - dn));
    }
    return m;
}

struct ScreenVertex {
    float x, y, z, iw;
    float r, g, b, a, u, v;  // premultiplied by iw
};

ScreenVertex toScreen(const ClipVertex& c, int width, int height) {
    ScreenVertex s;
    s.iw = 1.0f / c.pos.w;
    s.x = (c.pos.x * s.iw + 1.0f) * 0.5f * static_cast<float>(width);
    s.y = (1.0f - c.pos.y * s.iw) * 0.5f * static_cast<float>(height);
    s.z = c.pos.z * s.iw;
    s.r = c.color.x * s.iw;
    s.g = c.color.y * s.iw;
    s.b = c.color.z * s.iw;
    s.a = c.color.w * s.iw;
    s.u = c.u * s.iw;
    s.v = c.v * s.iw;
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

int chooseLod(const Texture* tex, const ScreenVertex* v, float screenArea) {
    if (!tex || tex->levelCount() <= 1) return 0;
    float u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = v[i].u / v[i].iw * static_cast<float>(tex->width());
        w[i] = v[i].v / v[i].iw * static_cast<float>(tex->height());
    }
    float texelArea = std::fabs((u[1] - u[0]) * (w[2] - w[0]) - (w[1] - w[0]) * (u[2] - u[0]));
    float ratio = texelArea / std::max(screenArea, 1e-6f);
    if (ratio <= 1) return 0;
    return static_cast<int>(0.5f * std::log2(ratio) + 0.5f);
}

struct PixelContext {
    FrameBuffer& fb;
    const RenderStates& st;
    const Texture* tex;
    int lod;
    RasterStats& stats;
};

void shadePixel(PixelContext& ctx, size_t idx, float z, float r, float g, float b, float a, float u, float v) {
    const RenderStates& st = ctx.st;
    if (st.zEnable && z > ctx.fb.depth[idx]) return;
    float alpha = a;
    if (ctx.tex) {
        Vec4 t = ctx.tex->sample(u, v, ctx.lod);
        r *= t.x;
        g *= t.y;
        b *= t.z;
        alpha = t.w;
    }
    if (st.alphaTest && alpha * 255.0f <= static_cast<float>(st.alphaRef)) return;
    uint32_t& dst = ctx.fb.color[idx];
    if (st.alphaBlend) {
        float sf = blendFactor(st.srcBlend, alpha), df = blendFactor(st.destBlend, alpha);
        r = r * sf + static_cast<float>((dst >> 16) & 0xFF) / 255.0f * df;
        g = g * sf + static_cast<float>((dst >> 8) & 0xFF) / 255.0f * df;
        b = b * sf + static_cast<float>(dst & 0xFF) / 255.0f * df;
    }
    auto to8 = [](float x) { return static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
    dst = (to8(r) << 16) | (to8(g) << 8) | to8(b);
    if (st.zEnable && st.zWrite) ctx.fb.depth[idx] = z;
    ++ctx.stats.pixelsWritten;
}

void fillTriangle(FrameBuffer& fb, const RenderStates& st, const Texture* tex, ScreenVertex v0, ScreenVertex v1,
                  ScreenVertex v2, RasterStats& stats) {
    float area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0 || !std::isfinite(area)) return;
    if ((st.cull == CullMode::CounterClockwise && area < 0) || (st.cull == CullMode::Clockwise && area > 0)) return;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    ++stats.trianglesDrawn;
    const ScreenVertex vs[3] = {v0, v1, v2};
    PixelContext ctx{fb, st, tex, chooseLod(tex, vs, area), stats};

    int minX = std::max(0, static_cast<int>(std::floor(std::min({v0.x, v1.x, v2.x}))));
    int maxX = std::min(fb.width - 1, static_cast<int>(std::ceil(std::max({v0.x, v1.x, v2.x}))));
    int minY = std::max(0, static_cast<int>(std::floor(std::min({v0.y, v1.y, v2.y}))));
    int maxY = std::min(fb.height - 1, static_cast<int>(std::ceil(std::max({v0.y, v1.y, v2.y}))));
    if (minX > maxX || minY > maxY) return;

    // Edge k is opposite vertex k; its function is that vertex's barycentric weight times area.
    const ScreenVertex* ea[3] = {&v1, &v2, &v0};
    const ScreenVertex* eb[3] = {&v2, &v0, &v1};
    float stepX[3];
    bool topLeft[3];
    for (int k = 0; k < 3; ++k) {
        float dx = eb[k]->x - ea[k]->x, dy = eb[k]->y - ea[k]->y;
        stepX[k] = -dy;
        topLeft[k] = isTopLeft(dx, dy);
    }
    float invArea = 1.0f / area;
    for (int y = minY; y <= maxY; ++y) {
        float py = static_cast<float>(y) + 0.5f, px0 = static_cast<float>(minX) + 0.5f;
        float e[3];
        for (int k = 0; k < 3; ++k)
            e[k] = (eb[k]->x - ea[k]->x) * (py - ea[k]->y) - (eb[k]->y - ea[k]->y) * (px0 - ea[k]->x);
        size_t row = static_cast<size_t>(y) * fb.width;
        for (int x = minX; x <= maxX; ++x, e[0] += stepX[0], e[1] += stepX[1], e[2] += stepX[2]) {
            if (e[0] < 0 || e[1] < 0 || e[2] < 0) continue;
            if ((e[0] == 0 && !topLeft[0]) || (e[1] == 0 && !topLeft[1]) || (e[2] == 0 && !topLeft[2])) continue;
            float b0 = e[0] * invArea, b1 = e[1] * invArea, b2 = e[2] * invArea;
            float iw = b0 * v0.iw + b1 * v1.iw + b2 * v2.iw;
            float w = 1.0f / iw;
            auto attr = [&](float ScreenVertex::*f) { return (b0 * v0.*f + b1 * v1.*f + b2 * v2.*f) * w; };
            float z = b0 * v0.z + b1 * v1.z + b2 * v2.z;
            shadePixel(ctx, row + static_cast<size_t>(x), z, attr(&ScreenVertex::r), attr(&ScreenVertex::g),
                       attr(&ScreenVertex::b), attr(&ScreenVertex::a), attr(&ScreenVertex::u),
                       attr(&ScreenVertex::v));
        }
    }
}

}  // namespace

void rasterizeTriangle(FrameBuffer& fb, const RenderStates& states, const Texture* texture, const ClipVertex& a,
                       const ClipVertex& b, const ClipVertex& c, RasterStats& stats) {
    ++stats.trianglesIn;
    ClipVertex bufA[kMaxPolygon] = {a, b, c};
    ClipVertex bufB[kMaxPolygon];
    int n = clipPolygon(bufA, 3, bufB, [](const ClipVertex& v) { return v.pos.w - kMinW; });
    n = clipPolygon(bufB, n, bufA, [](const ClipVertex& v) { return v.pos.z; });
    n = clipPolygon(bufA, n, bufB, [](const ClipVertex& v) { return v.pos.w - v.pos.z; });
    if (n < 3) return;
    ScreenVertex s[kMaxPolygon];
    for (int i = 0; i < n; ++i) s[i] = toScreen(bufB[i], fb.width, fb.height);
    for (int i = 1; i + 1 < n; ++i) fillTriangle(fb, states, texture, s[0], s[i], s[i + 1], stats);
}

}  // namespace tunnelux
