// Reading and writing frames of the software device as 8-bit RGB PNG files, for the
// tests that compare rendered frames with kept reference frames.
#pragma once

#include <string>

#include "render_states.h"

namespace tunnelux {

/// Writes the colour of `fb` (0x00RRGGBB) to `path`. False on failure.
bool writePngFrame(const FrameBuffer& fb, const std::string& path);

/// Reads `path` into `fb` (colour only; depth is left at the far value). False when the
/// file is missing or not a PNG.
bool readPngFrame(const std::string& path, FrameBuffer& fb);

}  // namespace tunnelux
