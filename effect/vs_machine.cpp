/*
 * Executes a VsProgram on one vertex at a time. The VsRunner constructor resolves the registers of
 * the instructions to places in one flat file of inputs, temporaries, constants and a zero
 * register, and run() walks the resulting steps. When just constants change, keepChangesFrom()
 * compares two runners of the same program and keeps the steps whose results can differ; update()
 * then runs those over outputs that an earlier run has filled. Both paths share execute(), which
 * also records the range of a0.x that the comparison depends on.
 */
#include "vs_machine.h"

#include "simd4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tunnelux {
namespace {

// Places in the register file.
constexpr int kTempBase = kVsInputCount;
constexpr int kConstBase = kTempBase + kVsTempCount;
// One extra register that stays zero. Reads of registers that do not exist are sent here, so
// execute() needs no separate case for them.
constexpr int kZeroSlot = kConstBase + kVsConstCount;
constexpr int kFileSize = kZeroSlot + 1;

// Output register numbers.
constexpr int kOutPos = 0, kOutColor = 1, kOutTex = 3, kOutFog = 3 + kVsTexCoordCount, kOutPointSize = kOutFog + 1;

// The machine's operations on whole registers: four lanes of SSE2 where there is
// one, with the same single-precision results as the plain form below.
#if defined(__SSE2__)
using Reg = __m128;
// The unaligned form is used because Vec4 promises no more than the alignment of a float.
TUNNELUX_INLINE Reg load(const Vec4& v) { return _mm_loadu_ps(&v.x); }
TUNNELUX_INLINE void store(Vec4& target, Reg v) { _mm_storeu_ps(&target.x, v); }
TUNNELUX_INLINE float laneX(Reg v) { return _mm_cvtss_f32(v); }
TUNNELUX_INLINE float laneW(Reg v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }
TUNNELUX_INLINE Reg broadcast(float v) { return _mm_set1_ps(v); }
// Result component i is component s[i] of the register, so the entries of s have to lie in 0 to 3.
TUNNELUX_INLINE Reg gather(const Vec4& v, const uint8_t* s) { return _mm_setr_ps(v[s[0]], v[s[1]], v[s[2]], v[s[3]]); }
// Flips the sign bit, which turns 0 into -0 just as the plain form's unary minus does; subtracting
// from zero would give +0.
TUNNELUX_INLINE Reg negate(Reg v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
// Expects lanes of all ones or all zeros, as the SSE comparisons deliver them.
TUNNELUX_INLINE Reg select(Reg mask, Reg a, Reg b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Adds x, y and z one after the other in the same order as the plain form. Float addition is not
// associative, so another grouping could round differently.
TUNNELUX_INLINE Reg sum3(Reg m) {
    return broadcast(laneX(m) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 2)));
}
TUNNELUX_INLINE Reg sum4(Reg m) {
    return broadcast(laneX(m) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 1)) + _mm_cvtss_f32(_mm_shuffle_ps(m, m, 2)) +
                     laneW(m));
}
#define TUNNELUX_LANES(name, expr) \
    TUNNELUX_INLINE Reg name(Reg a, Reg b) { return expr; }
// The comparisons are false for NaN, so lower and higher then give b, as the conditionals of the
// plain form do.
TUNNELUX_LANES(add, _mm_add_ps(a, b))
TUNNELUX_LANES(sub, _mm_sub_ps(a, b))
TUNNELUX_LANES(mul, _mm_mul_ps(a, b))
TUNNELUX_LANES(lower, select(_mm_cmplt_ps(a, b), a, b))
TUNNELUX_LANES(higher, select(_mm_cmpge_ps(a, b), a, b))
TUNNELUX_LANES(less, _mm_and_ps(_mm_cmplt_ps(a, b), _mm_set1_ps(1.0f)))
TUNNELUX_LANES(notLess, _mm_and_ps(_mm_cmpge_ps(a, b), _mm_set1_ps(1.0f)))
#undef TUNNELUX_LANES
TUNNELUX_INLINE void storeMasked(Vec4& target, Reg v, uint8_t mask) {
    if (mask == 0xF) return store(target, v);
    const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
    // Turns mask bits into whole lanes. Mask 5 ANDed with 1, 2, 4, 8 gives 1, 0, 4, 0, which
    // equals the bit in lanes x and z, so those take the new value and y and w keep the old one.
    const Reg keep = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(mask), bits), bits));
    store(target, select(keep, v, load(target)));
}
#else
using Reg = Vec4;
inline Reg load(const Vec4& v) { return v; }
inline void store(Vec4& target, Reg v) { target = v; }
inline float laneX(Reg v) { return v.x; }
inline float laneW(Reg v) { return v.w; }
inline Reg broadcast(float v) { return {v, v, v, v}; }
inline Reg gather(const Vec4& v, const uint8_t* s) { return {v[s[0]], v[s[1]], v[s[2]], v[s[3]]}; }
inline Reg negate(Reg v) { return {-v.x, -v.y, -v.z, -v.w}; }
inline Reg sum3(Reg m) { return broadcast(m.x + m.y + m.z); }
inline Reg sum4(Reg m) { return broadcast(m.x + m.y + m.z + m.w); }
// Inside the loop a and b are single floats, so each expression below is written for one
// component.
#define TUNNELUX_LANES(name, expr)                                                     \
    inline Reg name(Reg va, Reg vb) {                                                   \
        Reg r;                                                                          \
        for (int i = 0; i < 4; ++i) {                                                   \
            float a = va[i], b = vb[i];                                                 \
            r[i] = expr;                                                                \
        }                                                                               \
        return r;                                                                       \
    }
TUNNELUX_LANES(add, a + b)
TUNNELUX_LANES(sub, a - b)
TUNNELUX_LANES(mul, a * b)
TUNNELUX_LANES(lower, a < b ? a : b)
TUNNELUX_LANES(higher, a >= b ? a : b)
TUNNELUX_LANES(less, a < b ? 1.0f : 0.0f)
TUNNELUX_LANES(notLess, a >= b ? 1.0f : 0.0f)
#undef TUNNELUX_LANES
inline void storeMasked(Vec4& target, Reg v, uint8_t mask) {
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) target[i] = v[i];
}
#endif

// Zero of either sign gives positive infinity; a plain division would give negative infinity for
// -0.
float reciprocal(float v) { return v == 0 ? INFINITY : 1.0f / v; }

// Reads as many entries of s as the operation has sources; the rest may hold values left from an
// earlier step.
TUNNELUX_INLINE Reg evaluate(VsOp op, const Reg* s) {
    switch (op) {
        case VsOp::Mov: return s[0];
        case VsOp::Add: return add(s[0], s[1]);
        case VsOp::Sub: return sub(s[0], s[1]);
        case VsOp::Mul: return mul(s[0], s[1]);
        case VsOp::Mad: return add(mul(s[0], s[1]), s[2]);
        case VsOp::Dp3: return sum3(mul(s[0], s[1]));
        case VsOp::Dp4: return sum4(mul(s[0], s[1]));
        case VsOp::Min: return lower(s[0], s[1]);
        case VsOp::Max: return higher(s[0], s[1]);
        // The scalar operations take w after the swizzle. For "rcp r0, r1.x" the swizzle has
        // copied x there; without a swizzle it is the register's own w.
        case VsOp::Rcp: return broadcast(reciprocal(laneW(s[0])));
        // The absolute value keeps a negative operand from producing NaN.
        case VsOp::Rsq: return broadcast(reciprocal(std::sqrt(std::fabs(laneW(s[0])))));
        case VsOp::Slt: return less(s[0], s[1]);
        case VsOp::Sge: return notLess(s[0], s[1]);
    }
    return broadcast(0);
}

// The components of a source's register that the result components in `written` read.
uint8_t componentsRead(VsOp op, const uint8_t* swizzle, uint8_t written) {
    // For per-component operations a result component depends on the same lane of the source,
    // before the swizzle is applied.
    uint8_t lanes = written;  // per-component operations
    switch (op) {
        // Any component of a dot product depends on all lanes summed, but when nothing is written
        // nothing is read.
        case VsOp::Dp3: lanes = written ? 0x7 : 0; break;
        case VsOp::Dp4: lanes = written ? 0xF : 0; break;
        case VsOp::Rcp:
        case VsOp::Rsq: lanes = written ? 0x8 : 0; break;
        default: break;
    }
    uint8_t r = 0;
    // Maps lanes through the swizzle to register components: writing .xy from a source swizzled
    // .zzzz has lanes 3 and reads just z, so the result is 4.
    for (int c = 0; c < 4; ++c)
        if (lanes & (1u << c)) r = static_cast<uint8_t>(r | (1u << swizzle[c]));
    return r;
}

// Covers position, colours and texture coordinates. Fog and point size are single floats that
// execute() stores itself, so their numbers must not come here.
Vec4& outputRegister(VsOutputs& o, int r) {
    if (r == kOutPos) return o.position;
    if (r < kOutTex) return o.color[r - kOutColor];
    return o.tex[r - kOutTex];
}

// Compares bits because == would call an unchanged NaN different and would miss a change from 0 to
// -0.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

// `constants` must hold kVsConstCount registers. They are copied and the instructions translated,
// so later changes to the caller's array have no effect on this runner.
VsRunner::VsRunner(const VsProgram& program, const Vec4* constants) : file_(kFileSize) {
    // Inputs that the caller leaves alone read as (0, 0, 0, 1).
    for (int i = 0; i < kVsInputCount; ++i) file_[static_cast<size_t>(i)] = {0, 0, 0, 1};
    std::copy(constants, constants + kVsConstCount, file_.begin() + kConstBase);
    // Definitions go in after the copy, so they override the caller's constants.
    for (const VsConstantDef& d : program.definitions)
        if (d.reg >= 0 && d.reg < kVsConstCount) file_[static_cast<size_t>(kConstBase + d.reg)] = d.value;
    // written collects the components of each temporary written so far, and zeroed keeps a
    // register from being listed twice.
    uint8_t written[kVsTempCount] = {}, zeroed[kVsTempCount] = {};
    for (const VsInstruction& ins : program.code) {
        Step step{};
        step.op = ins.op;
        // Source arrays have three places, here and in execute().
        step.srcCount = static_cast<uint8_t>(std::clamp(ins.srcCount, 0, 3));
        for (int i = 0; i < step.srcCount; ++i) {
            const VsSource& s = ins.src[i];
            Source& o = step.src[i];
            std::copy(s.swizzle, s.swizzle + 4, o.swizzle);
            o.identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
            o.negate = s.negate;
            o.relative = s.file == VsRegFile::Const && s.relative;
            int slot = kZeroSlot;
            if (s.file == VsRegFile::Input && s.index >= 0 && s.index < kVsInputCount) slot = s.index;
            if (s.file == VsRegFile::Temp && s.index >= 0 && s.index < kVsTempCount) {
                slot = kTempBase + s.index;
                // The file survives from vertex to vertex, so a component read before it is
                // written would see the previous vertex's value; such registers are listed for
                // clearing. The destination is recorded further down, so a first "add r0, r0, v0"
                // counts r0 as unwritten.
                uint8_t unwritten = componentsRead(ins.op, s.swizzle, ins.dst.mask) & ~written[s.index];
                if (unwritten && !zeroed[s.index]) {
                    zeroed[s.index] = 1;
                    zeroedTemps_.push_back(static_cast<int16_t>(slot));
                }
            }
            // A relative source keeps its bare offset instead of a place in the file, because a0.x
            // is known just while running.
            if (s.file == VsRegFile::Const)
                slot = o.relative ? s.index : (s.index >= 0 && s.index < kVsConstCount ? kConstBase + s.index : kZeroSlot);
            o.slot = static_cast<int16_t>(slot);
        }
        const VsDest& d = ins.dst;
        Dest& o = step.dst;
        // Writes to registers that do not exist are dropped unless a case below finds a place for
        // them.
        o.kind = Dest::Nowhere;
        o.mask = d.mask;
        switch (d.file) {
            case VsRegFile::Temp:
                if (d.index >= 0 && d.index < kVsTempCount) {
                    o.kind = Dest::Temp;
                    o.slot = static_cast<int16_t>(kTempBase + d.index);
                    written[d.index] = static_cast<uint8_t>(written[d.index] | d.mask);
                }
                break;
            case VsRegFile::Address: o.kind = Dest::Address; break;
            case VsRegFile::OutPos: o.kind = Dest::Output, o.slot = kOutPos; break;
            case VsRegFile::OutColor:
                if (d.index >= 0 && d.index < 2) o.kind = Dest::Output, o.slot = static_cast<int16_t>(kOutColor + d.index);
                break;
            case VsRegFile::OutTex:
                if (d.index >= 0 && d.index < kVsTexCoordCount)
                    o.kind = Dest::Output, o.slot = static_cast<int16_t>(kOutTex + d.index);
                break;
            // Fog is one float taken from the x lane, so the mask is cut to x and the change
            // tracking follows that single component.
            case VsRegFile::OutFog: o.kind = Dest::Output, o.slot = kOutFog, o.mask = 1; break;
            case VsRegFile::OutPointSize: o.kind = Dest::Output, o.slot = kOutPointSize, o.mask = 1; break;
            default: break;
        }
        code_.push_back(step);
    }
}

void VsRunner::execute(const std::vector<Step>& code, VsOutputs& out) {
    // Clears just the temporaries that can be read before they are written; the others get their
    // values from the program.
    for (int16_t slot : zeroedTemps_) file_[static_cast<size_t>(slot)] = {};
    int address = 0;
    const Vec4* file = file_.data();
    auto read = [file, &address](const Source& s) {
        int slot = s.slot;
        if (s.relative) {
            // With offset 10 and a0.x at 3 this is constant 13. A register outside the constants
            // reads as zeros.
            int reg = s.slot + address;
            slot = reg >= 0 && reg < kVsConstCount ? kConstBase + reg : kZeroSlot;
        }
        const Vec4& raw = file[slot];
        Reg r = s.identity ? load(raw) : gather(raw, s.swizzle);
        return s.negate ? negate(r) : r;
    };
    Reg src[3];
    for (const Step& step : code) {
        // All sources are fetched before the result is stored, so an instruction may read and
        // write the same register.
        for (int i = 0; i < step.srcCount; ++i) src[i] = read(step.src[i]);
        const Reg v = evaluate(step.op, src);
        const Dest& d = step.dst;
        switch (d.kind) {
            case Dest::Temp: storeMasked(file_[static_cast<size_t>(d.slot)], v, d.mask); break;
            case Dest::Address:
                // Rounds to the nearest integer with halves going up: 2.4 gives 2 and 2.5 gives 3.
                // The lowest and highest values are kept across runs for keepChangesFrom().
                address = static_cast<int>(std::floor(laneX(v) + 0.5f));
                addressLow_ = std::min(addressLow_, address);
                addressHigh_ = std::max(addressHigh_, address);
                break;
            case Dest::Output:
                if (d.slot == kOutFog) out.fog = laneX(v);
                else if (d.slot == kOutPointSize) out.pointSize = laneX(v);
                else storeMasked(outputRegister(out, d.slot), v, d.mask);
                break;
            case Dest::Nowhere: break;
        }
    }
    // Runs after update() too; colours left from the earlier run are already in range, so clamping
    // them again changes nothing.
    for (Vec4& c : out.color)
        for (int i = 0; i < 4; ++i) c[i] = std::clamp(c[i], 0.0f, 1.0f);
}

// Resets all outputs first, so whatever the program leaves unwritten has a fixed value, white for
// both colours.
void VsRunner::run(VsOutputs& out) {
    out = VsOutputs{};
    out.color[0] = out.color[1] = {1, 1, 1, 1};
    execute(code_, out);
}

// `out` must hold the earlier runner's results for the same inputs, and this runner's inputs must
// be set to them, because components that cannot have changed are not written again.
void VsRunner::update(VsOutputs& out) { execute(changes_, out); }

// Bit 0 stands for x and bit 3 for w. The bits come from keepChangesFrom(); 0 means that the
// output keeps its earlier value.
uint8_t VsRunner::changedOutput(VsRegFile file, int index) const {
    switch (file) {
        case VsRegFile::OutPos: return changedOutputs_[kOutPos];
        case VsRegFile::OutColor: return index >= 0 && index < 2 ? changedOutputs_[kOutColor + index] : 0;
        case VsRegFile::OutTex: return index >= 0 && index < kVsTexCoordCount ? changedOutputs_[kOutTex + index] : 0;
        case VsRegFile::OutFog: return changedOutputs_[kOutFog];
        case VsRegFile::OutPointSize: return changedOutputs_[kOutPointSize];
        default: return 0;
    }
}

void VsRunner::keepChangesFrom(const VsRunner& earlier) {
    // Which constant components differ; a relative read may reach any register its
    // offset plus a0.x reached in the earlier runs (a0.x itself unchanged).
    uint8_t changedConst[kVsConstCount] = {};
    for (int r = 0; r < kVsConstCount; ++r)
        for (int c = 0; c < 4; ++c)
            if (!sameBits(file_[static_cast<size_t>(kConstBase + r)][c], earlier.file_[static_cast<size_t>(kConstBase + r)][c]))
                changedConst[r] = static_cast<uint8_t>(changedConst[r] | (1u << c));
    // Zero is included because a0.x starts at 0 in each run.
    const int low = std::min(0, earlier.addressLow_), high = std::max(0, earlier.addressHigh_);

    // Forward: which components of each register hold a value that may differ.
    uint8_t temp[kVsTempCount] = {};
    uint8_t output[kOutputRegisters] = {};
    bool address = false;
    for (const Step& step : code_) {
        uint8_t result = 0;
        for (int c = 0; c < 4; ++c) {
            const uint8_t lane = static_cast<uint8_t>(1u << c);
            for (int i = 0; i < step.srcCount; ++i) {
                const Source& s = step.src[i];
                const uint8_t comps = componentsRead(step.op, s.swizzle, lane);
                bool differs = false;
                if (s.relative) {
                    // A changed a0.x may select any other register, so the result counts as
                    // different whatever the constants hold.
                    differs = address;
                    // With offset 10 and a range of 0 to 3 this looks at constants 10 to 13.
                    for (int r = std::max(0, s.slot + low); r <= std::min(kVsConstCount - 1, s.slot + high); ++r)
                        differs = differs || (changedConst[r] & comps);
                } else if (s.slot >= kConstBase && s.slot < kZeroSlot) {
                    differs = changedConst[s.slot - kConstBase] & comps;
                } else if (s.slot >= kTempBase && s.slot < kConstBase) {
                    differs = temp[s.slot - kTempBase] & comps;
                }
                if (differs) result = static_cast<uint8_t>(result | lane);
            }
        }
        const Dest& d = step.dst;
        // Replaces the bits under the mask, so overwriting with an unchanged value clears a
        // difference. Bits 0xF, mask 3 and result 1 give 0xC | 1 = 0xD.
        auto assign = [&](uint8_t& reg) { reg = static_cast<uint8_t>((reg & ~d.mask) | (result & d.mask)); };
        if (d.kind == Dest::Temp) assign(temp[d.slot - kTempBase]);
        if (d.kind == Dest::Output) assign(output[d.slot]);
        if (d.kind == Dest::Address) address = result & 1;
    }
    // Saved for changedOutput() apart from liveOutput, which the backward walk uses up.
    std::copy(output, output + kOutputRegisters, changedOutputs_);

    // Backward: the instructions, and the components of each, that those outputs need.
    uint8_t liveTemp[kVsTempCount] = {};
    uint8_t liveOutput[kOutputRegisters];
    std::copy(output, output + kOutputRegisters, liveOutput);
    bool liveAddress = false;
    changes_.clear();
    for (auto it = code_.rbegin(); it != code_.rend(); ++it) {
        Step step = *it;
        Dest& d = step.dst;
        uint8_t need = 0;
        if (d.kind == Dest::Temp) {
            // Walking from the end, the first writer met for a live component supplies its final
            // value, so the component stops being live for the writers above. This has to come
            // before the sources are marked, or "add r0, r0, c1" would lose the r0 it reads.
            need = d.mask & liveTemp[d.slot - kTempBase];
            liveTemp[d.slot - kTempBase] = static_cast<uint8_t>(liveTemp[d.slot - kTempBase] & ~need);
        } else if (d.kind == Dest::Output) {
            need = d.mask & liveOutput[d.slot];
            liveOutput[d.slot] = static_cast<uint8_t>(liveOutput[d.slot] & ~need);
        } else if (d.kind == Dest::Address) {
            need = liveAddress ? 1 : 0;
            liveAddress = false;
        }
        if (!need) continue;
        // Narrows the write to the needed components, which also narrows what the sources must
        // supply.
        if (d.kind != Dest::Address) d.mask = need;
        for (int i = 0; i < step.srcCount; ++i) {
            const Source& s = step.src[i];
            // The mov that last set a0.x has to stay, even if its value is unchanged, because
            // execute() starts again with address 0. Unchanged temporaries are recomputed for a
            // similar reason: the file holds those of the last vertex run.
            if (s.relative) liveAddress = true;
            else if (s.slot >= kTempBase && s.slot < kConstBase)
                liveTemp[s.slot - kTempBase] |= componentsRead(step.op, s.swizzle, need);
        }
        changes_.push_back(step);
    }
    // Steps were collected from the end, and execute() needs them in program order.
    std::reverse(changes_.begin(), changes_.end());
}

// `inputs` must hold kVsInputCount registers, which replace all the defaults. The program is
// translated anew on each call, so for many vertices it is cheaper to keep one VsRunner, set its
// inputs and call run() again.
void runVertexProgram(const VsProgram& program, const Vec4* constants, const Vec4* inputs, VsOutputs& out) {
    VsRunner runner(program, constants);
    std::copy(inputs, inputs + kVsInputCount, runner.inputs());
    runner.run(out);
}

}  // namespace tunnelux
