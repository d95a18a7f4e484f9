// Assembler for vertex shader 1.1 text: the tunnel's shader is kept as assembly text
// among the library's resources and assembled when the media store creates it.
#pragma once

#include <string>
#include <string_view>

#include "vs_program.h"

namespace tunnelux {

/// Outcome of assembling: ok, or the first error with its 1-based line.
struct VsAssembleResult {
    bool ok = false;
    int line = 0;
    std::string message;
};

/// Turns vs_1_1 assembly into a VsProgram.
///
/// Accepted: the version line "vs_1_1" (first statement), comments from ';' or "//" to
/// the end of the line, dcl_position/normal/color/texcoordN/blendweight/psize, def,
/// and mov add sub mul mad dp3 dp4 min max rcp rsq slt sge with write masks, swizzles,
/// negation and relative constants c[a0.x + n]. Enforced rules of the version: at most
/// one constant and one input register read per instruction, inputs declared before
/// use, a0 written only by mov to a0.x, at most 128 instructions, oPos written.
class VsAssembler {
public:
    /// Assembles `text` into `out` (cleared first). Never throws.
    static VsAssembleResult assemble(std::string_view text, VsProgram& out);
};

}  // namespace tunnelux
