// The tunnel: a funnel of rings bent by its vertex shader, drawn twice per frame
// (the wall, then a sliding glow added on top).
#pragma once

#include <array>
#include <cstdint>

#include "custom_renderer.h"

namespace tunnelux {

/// Vertex of the tunnel, 36 bytes: position, normal, colour (alpha-red-green-blue, the
/// red byte holding the ring number), texture coordinates.
struct TunnelVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(TunnelVertex) == 36, "the tunnel's vertex layout is 36 bytes");

/// The vertex layout the tunnel's shader declarations read.
VertexLayout tunnelVertexLayout();

/// Renderer of the tunnel. The five textures go to stages 0 to 4 (the wall first);
/// the glow textures are media 1, 2, 3 and 8.
class TunnelRenderer final : public CustomRenderer {
public:
    static constexpr std::array<int, 4> kGlowMedia = {1, 2, 3, 8};

    /// `rings` x `segments` quads; `tint` is 0xAARRGGBB (its red byte is cleared when
    /// the geometry is filled).
    TunnelRenderer(int rings, int segments, std::array<int, 5> textureMedia, uint32_t tint, int shaderMedia);

    void fillGeometry(VertexBuffer& vertices, IndexBuffer& indices) override;
    /// Remembers `appTime` as the last glow change; the glow texture becomes media 1.
    void start(double appTime) override;
    /// Writes the ring offsets (c20..c40), the transform (c4..c7) and the light (c10..c12).
    void setConstants(SoftwareDevice& device, const SceneObject& carrier, const FrameContext& frame) override;
    /// The wall pass, the glow change rule, the additive glow pass; returns the glow pass's result.
    bool draw(SoftwareDevice& device, const FrameContext& frame) override;

    uint32_t tint() const { return tint_; }
    int glowMedia() const { return glowMedia_; }
    double lastGlowChange() const { return lastGlowChange_; }
    int rings() const { return rings_; }
    int segments() const { return segments_; }

    /// Offset of ring `i` at application time `t` (c[20 + i]); rings 0 to 20.
    static Vec4 ringOffset(int i, double t);

private:
    void updateGlow(double t, RandomSource& random);

    int rings_;
    int segments_;
    uint32_t tint_;
    int glowMedia_ = 1;
    double lastGlowChange_ = 0;
};

}  // namespace tunnelux
