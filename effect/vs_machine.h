// Interpreter of assembled vertex shader 1.1 programs.
#pragma once

#include <cstdint>
#include <vector>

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

/// A program prepared for one draw: the constant file resolved once (def values over
/// the caller's registers) and every operand turned into a place in one register file,
/// so that running it for a vertex decodes nothing. Runs give the same results as
/// runVertexProgram with the same constants. Keeps pointers to nothing it was given.
class VsRunner {
public:
    VsRunner(const VsProgram& program, const Vec4* constants);

    /// The input registers v0..v15 of the next run; they start as (0, 0, 0, 1) and keep
    /// what the caller writes until it writes them again.
    Vec4* inputs() { return file_.data(); }

    /// Runs the whole program on inputs(), as runVertexProgram does.
    void run(VsOutputs& out);

    /// Narrows this runner to what differs from runs of `earlier` (the same program
    /// with another constant file, after all of its runs for this draw): only the output
    /// components that read a changed constant, directly or through other registers,
    /// are recomputed by update(), and only the instructions they need are kept.
    void keepChangesFrom(const VsRunner& earlier);

    /// After keepChangesFrom: brings `out`, the outputs of `earlier`'s run on the same
    /// inputs, to what run() would give here.
    void update(VsOutputs& out);

    /// After keepChangesFrom: the components (bit 0 = x) of output register `file`
    /// `index` that update() rewrites.
    uint8_t changedOutput(VsRegFile file, int index) const;

private:
    // oPos, oD0, oD1, oT0..oT7, oFog, oPts.
    static constexpr int kOutputRegisters = 3 + kVsTexCoordCount + 2;

    // A source or destination: a place in file_ (or, for outputs, a float offset into
    // VsOutputs), with what the machine does to it.
    struct Source {
        int16_t slot;       // for relative reads: the constant register offset
        bool relative;
        bool identity;      // swizzle x, y, z, w
        bool negate;
        uint8_t swizzle[4];
    };
    struct Dest {
        enum Kind : uint8_t { Temp, Address, Output, Nowhere } kind;
        int16_t slot;  // file_ slot for Temp, output register number (outputRegister) for outputs
        uint8_t mask;
    };
    struct Step {
        VsOp op;
        uint8_t srcCount;
        Source src[3];
        Dest dst;
    };

    void execute(const std::vector<Step>& code, VsOutputs& out);

    std::vector<Vec4> file_;               // inputs, temps, constants, then a zero register
    std::vector<Step> code_, changes_;
    std::vector<int16_t> zeroedTemps_;     // temps read before written: zero at each run
    uint8_t changedOutputs_[kOutputRegisters] = {};
    int addressLow_ = 0, addressHigh_ = 0;  // a0.x values seen by run()
};

}  // namespace tunnelux
