// The scene's pictures, drawn by code from their descriptions.
#pragma once

#include "image.h"

namespace tunnelux {

/// 64 x 64: a ring of colour (r, g, b) around a black centre, fading to near-white
/// at its outer edge; black outside the ring.
Image drawGlowRing(int r, int g, int b);

/// 512 x 512, grey levels only: the tunnel wall, thin wavy lines on dark grey.
/// Seamless in both directions, since the tunnel wraps it.
Image drawWallPattern();

/// 32 x 32: the product logo, a blue disc with white waves, on black.
Image drawLogo();

/// 64 x 64: a white glare with rays, on black.
Image drawGlare();

/// 64 x 64: a white five-pointed star, on black.
Image drawStar();

/// 64 x 64: a white flat diamond, on black.
Image drawDiamond();

}  // namespace tunnelux
