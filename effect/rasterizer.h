// Triangle rasterizer of the software device: clipping, perspective-correct
// interpolation, depth test, texturing, alpha test and blending.
#pragma once

#include "render_states.h"
#include "texture.h"

namespace tunnelux {

/// Counts of what the rasterizer did, for tests and benchmarks.
struct RasterStats {
    long trianglesIn = 0;
    long trianglesDrawn = 0;  // after clipping and culling (clipped pieces counted once each)
    long pixelsWritten = 0;
};

/// Draws one clip-space triangle into `fb` with `states`; `texture` may be null.
/// The triangle is clipped to 0 <= z <= w, divided, mapped to the whole frame, culled
/// by `states.cull`, and filled with the top-left rule at pixel centres.
void rasterizeTriangle(FrameBuffer& fb, const RenderStates& states, const Texture* texture, const ClipVertex& a,
                       const ClipVertex& b, const ClipVertex& c, RasterStats& stats);

/// One of two layers drawn from one set of triangles: its states, texture (may be null)
/// and the texture coordinates of the triangle's corners.
struct RasterLayer {
    const RenderStates* states = nullptr;
    const Texture* texture = nullptr;
    float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
};

/// Whether two layers of the same triangles may be drawn in one walk over their
/// pixels with the same picture as drawing every triangle of the first, then every
/// triangle of the second: the first must replace colour and depth where its depth
/// test passes (depth test and writes on, no blending, no alpha test, no culling
/// difference) and the second must test depth.
bool layersFuse(const RenderStates& first, const RenderStates& second);

/// Draws the triangle (a, b, c) in both layers, pixel by pixel: each covered pixel
/// goes through the first layer's pipeline, then the second's. The corners' position
/// and colour come from a, b and c; their texture coordinates from the layers. Only
/// for layers that layersFuse accepts. Counts each layer's triangle as drawing would.
void rasterizeTriangleLayers(FrameBuffer& fb, const RasterLayer (&layers)[2], const ClipVertex& a,
                             const ClipVertex& b, const ClipVertex& c, RasterStats& stats);

}  // namespace tunnelux
