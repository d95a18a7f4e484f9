// Writes a frame of the software device as a PNG file (through libpng).
#pragma once

#include <string>

#include "render_states.h"

namespace tunnelux_tools {

/// Writes the colour of `fb` (0x00RRGGBB) as an 8-bit RGB PNG at `path`. False on failure.
bool writePng(const tunnelux::FrameBuffer& fb, const std::string& path);

}  // namespace tunnelux_tools
