// Fading sprite templates: a texture and a colour course over a sprite's life.
#pragma once

#include <cstdint>

namespace tunnelux {

/// A template of the toolkit's fading sprites. `course` is 0, 1 or 2.
struct FadingSpriteTemplate {
    int textureMedia = 0;
    int course = 0;
};

/// Colour (0xAARRGGBB, alpha 255) of course `course` at life fraction `f` (0 at birth,
/// 1 at death). Channels are computed as the course's linear formulas; a channel that
/// leaves 0..255 becomes 0, otherwise its fraction is dropped. Unknown courses give white.
uint32_t courseColour(int course, float f);

}  // namespace tunnelux
