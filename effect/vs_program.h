// The assembled form of a vertex shader 1.1 program, as the assembler produces it and
// the machine runs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vec_math.h"

namespace tunnelux {

/// Register limits of vertex shader 1.1.
inline constexpr int kVsInputCount = 16;
inline constexpr int kVsTempCount = 12;
inline constexpr int kVsConstCount = 96;
inline constexpr int kVsTexCoordCount = 8;
inline constexpr int kVsMaxInstructions = 128;

enum class VsOp { Mov, Add, Sub, Mul, Mad, Dp3, Dp4, Min, Max, Rcp, Rsq, Slt, Sge };

enum class VsRegFile { Input, Temp, Const, Address, OutPos, OutColor, OutTex, OutFog, OutPointSize };

/// What a declared input register carries; the device fetches vertex data by it.
enum class VsUsage { Position, Normal, Color, TexCoord, BlendWeight, PointSize };

struct VsSource {
    VsRegFile file = VsRegFile::Temp;
    int index = 0;           // register number (for relative constants: the offset)
    bool relative = false;   // c[a0.x + index]
    uint8_t swizzle[4] = {0, 1, 2, 3};
    bool negate = false;
};

struct VsDest {
    VsRegFile file = VsRegFile::Temp;
    int index = 0;
    uint8_t mask = 0xF;  // bit 0 = x ... bit 3 = w
};

struct VsInstruction {
    VsOp op = VsOp::Mov;
    VsDest dst;
    VsSource src[3];
    int srcCount = 0;
    int line = 0;  // source line, for diagnostics
};

struct VsDeclaration {
    VsUsage usage = VsUsage::Position;
    int usageIndex = 0;
    int reg = 0;  // input register v#
};

struct VsConstantDef {
    int reg = 0;
    Vec4 value;
};

/// An assembled program; plain data, owned by whoever assembled it.
struct VsProgram {
    std::vector<VsDeclaration> declarations;
    std::vector<VsConstantDef> definitions;  // def c#, ... (applied over the caller's constants)
    std::vector<VsInstruction> code;
};

}  // namespace tunnelux
