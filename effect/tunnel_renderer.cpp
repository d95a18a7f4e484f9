#include "tunnel_renderer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "media_store.h"
#include "random_source.h"
#include "scene_object.h"

namespace tunnelux {
namespace {

constexpr double kPi = 3.14159265358979323846;

// "Rounded" in the scene's draws: add one half and drop the fraction.
int roundedDraw(int r, double range) { return static_cast<int>(r * range / kRandomMax + 0.5); }

}  // namespace

VertexLayout tunnelVertexLayout() {
    VertexLayout l;
    l.stride = sizeof(TunnelVertex);
    l.elements = {
        {VsUsage::Position, 0, offsetof(TunnelVertex, x), VertexElement::Type::Float3},
        {VsUsage::Normal, 0, offsetof(TunnelVertex, nx), VertexElement::Type::Float3},
        {VsUsage::Color, 0, offsetof(TunnelVertex, colour), VertexElement::Type::Color},
        {VsUsage::TexCoord, 0, offsetof(TunnelVertex, u), VertexElement::Type::Float2},
    };
    return l;
}

TunnelRenderer::TunnelRenderer(int rings, int segments, std::array<int, 5> textureMedia, uint32_t tint,
                               int shaderMedia)
    : CustomRenderer(Setup{PrimitiveKind::TriangleStrip, (rings + 1) * (segments + 1),
                           2 * rings * (segments + 1), tunnelVertexLayout(), textureMedia, shaderMedia, 2}),
      rings_(rings),
      segments_(segments),
      tint_(tint) {}

void TunnelRenderer::fillGeometry(VertexBuffer& vertices, IndexBuffer& indices) {
    // The red byte of each vertex colour carries the ring number instead.
    tint_ &= 0xFF00FFFFu;
    const int n = rings_, m = segments_;
    size_t k = 0;
    for (int i = 0; i <= n; ++i) {
        float z = static_cast<float>(std::cos(i * kPi / n));
        float radius = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        for (int j = 0; j <= m; ++j, ++k) {
            double a = j * 2 * kPi / m;
            TunnelVertex v;
            v.x = v.nx = radius * static_cast<float>(std::sin(a));
            v.y = v.ny = radius * static_cast<float>(std::cos(a));
            v.z = v.nz = z;
            v.colour = tint_ | (static_cast<uint32_t>(i) << 16);
            v.u = -static_cast<float>(j) / static_cast<float>(m);
            v.v = static_cast<float>(i) / static_cast<float>(n);
            std::memcpy(vertices.bytes.data() + k * sizeof(TunnelVertex), &v, sizeof v);
        }
    }
    size_t out = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= m; ++j) {
            int base = i * (m + 1) + j;
            indices.indices[out++] = static_cast<uint16_t>(base);
            indices.indices[out++] = static_cast<uint16_t>(base + m + 1);
        }
}

void TunnelRenderer::start(double appTime) {
    lastGlowChange_ = appTime;
    glowMedia_ = kGlowMedia[0];
}

Vec4 TunnelRenderer::ringOffset(int i, double t) {
    double e = t / 4;
    double g = 2 + 0.15 * std::sin(2 * e);
    double l = 5 + 0.2 * std::cos(1.5 * e);
    double s = e + 0.005 * i;
    double o = 0.01 * i * i;
    return {static_cast<float>(o * std::cos(s * g)), static_cast<float>(o * std::sin(s * l + 5)), 0, 0};
}

void TunnelRenderer::setConstants(SoftwareDevice& device, const SceneObject& carrier, const FrameContext& frame) {
    // Rings 0..19 as the effect always had them; the tip (ring 20) reads c40, which we
    // fill with the same curve one ring further on, so the funnel ends in a point that
    // follows the bend instead of snapping back to the axis.
    for (int i = 0; i <= rings_; ++i) device.setVertexShaderConstant(20 + i, ringOffset(i, frame.appTime));
    Mat4 wvp = transpose(carrier.world() * frame.view * frame.projection);
    for (int r = 0; r < 4; ++r)
        device.setVertexShaderConstant(4 + r, {wvp.m[r][0], wvp.m[r][1], wvp.m[r][2], wvp.m[r][3]});
    device.setVertexShaderConstant(10, {1, 1, 1, 0});
    auto ch = [this](int shift) { return static_cast<float>((tint_ >> shift) & 0xFF) / 255.0f; };
    device.setVertexShaderConstant(11, {2 * ch(16), 2 * ch(8), 2 * ch(0), ch(24)});
    device.setVertexShaderConstant(12, {0.5f, 1.5f, 1.5f, 0.5f});
}

void TunnelRenderer::updateGlow(double t, RandomSource& random) {
    int r = random.next();
    if (!(t - lastGlowChange_ > 0.1 + r * 1.1 / kRandomMax)) return;
    if (roundedDraw(random.next(), 20) != 0) return;
    lastGlowChange_ = t;
    glowMedia_ = kGlowMedia[static_cast<size_t>(roundedDraw(random.next(), 3))];
}

bool TunnelRenderer::draw(SoftwareDevice& device, const FrameContext& frame) {
    double t = frame.appTime;
    float k = static_cast<float>(1.2 * t + 0.5);
    device.setVertexShaderConstant(0, {0, 0, 1, 255});
    device.setVertexShaderConstant(1, {1, 0.5f, 0, 0.5f * k});

    // The glow: the current glow texture in stage 0, added on top with alpha testing,
    // sliding diagonally. The glow change rule picks the texture of later frames.
    LayerChange glow;
    glow.texture = frame.media ? frame.media->texture(glowMedia_) : device.texture(0);
    if (frame.random) updateGlow(t, *frame.random);
    glow.states = device.states();
    glow.states.alphaBlend = true;
    glow.states.srcBlend = BlendFactor::One;
    glow.states.destBlend = BlendFactor::One;
    glow.states.alphaTest = true;
    glow.constants = {{1, {1, 0.5f, k * 10 / 13, k / 3}}};
    // The wall, then the glow over the same strip; the glow's result is the step's result.
    bool ok = device.drawIndexedTwoLayers(setup().kind, 0, 0, primitiveCount(), glow);
    RenderStates& st = device.states();
    st.alphaBlend = false;
    st.alphaTest = false;
    return ok;
}

}  // namespace tunnelux
