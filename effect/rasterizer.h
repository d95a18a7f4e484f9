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

}  // namespace tunnelux
