// Interpreter of assembled vertex shader 1.1 programs.
#pragma once

#include "vs_program.h"

namespace tunnelux {

/// What one run of a vertex program leaves in the output registers.
struct VsOutputs {
    Vec4 position;                 // oPos, clip space
    Vec4 color[2];                 // oD0, oD1, clamped to 0..1 as the rasterizer receives them
    Vec4 tex[kVsTexCoordCount];    // oT0..oT7
    float fog = 0;
    float pointSize = 0;
};

/// Runs `program` for one vertex. `constants` points at kVsConstCount registers (the
/// caller's constant file; the program's own def values take precedence), `inputs` at
/// kVsInputCount registers. A relative constant read outside c0..c95 reads zero.
/// Moving a value into a0.x rounds it to the nearest whole number, so a ring number
/// that arrives as 2.9999 through the colour channel still selects register 3.
void runVertexProgram(const VsProgram& program, const Vec4* constants, const Vec4* inputs, VsOutputs& out);

}  // namespace tunnelux
