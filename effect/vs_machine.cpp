#include "vs_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tunnelux {
namespace {

// Places in the register file.
constexpr int kTempBase = kVsInputCount;
constexpr int kConstBase = kTempBase + kVsTempCount;
constexpr int kZeroSlot = kConstBase + kVsConstCount;
constexpr int kFileSize = kZeroSlot + 1;

// Output register numbers.
constexpr int kOutPos = 0, kOutColor = 1, kOutTex = 3, kOutFog = 3 + kVsTexCoordCount, kOutPointSize = kOutFog + 1;

Vec4 broadcast(float v) { return {v, v, v, v}; }

template <typename Op>
Vec4 perComponent(const Vec4& a, const Vec4& b, Op f) {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

float reciprocal(float v) { return v == 0 ? INFINITY : 1.0f / v; }

Vec4 evaluate(VsOp op, const Vec4* s) {
    switch (op) {
        case VsOp::Mov: return s[0];
        case VsOp::Add: return perComponent(s[0], s[1], [](float a, float b) { return a + b; });
        case VsOp::Sub: return perComponent(s[0], s[1], [](float a, float b) { return a - b; });
        case VsOp::Mul: return perComponent(s[0], s[1], [](float a, float b) { return a * b; });
        case VsOp::Mad: {
            Vec4 m = perComponent(s[0], s[1], [](float a, float b) { return a * b; });
            return perComponent(m, s[2], [](float a, float b) { return a + b; });
        }
        case VsOp::Dp3: return broadcast(s[0].x * s[1].x + s[0].y * s[1].y + s[0].z * s[1].z);
        case VsOp::Dp4: return broadcast(s[0].x * s[1].x + s[0].y * s[1].y + s[0].z * s[1].z + s[0].w * s[1].w);
        case VsOp::Min: return perComponent(s[0], s[1], [](float a, float b) { return a < b ? a : b; });
        case VsOp::Max: return perComponent(s[0], s[1], [](float a, float b) { return a >= b ? a : b; });
        case VsOp::Rcp: return broadcast(reciprocal(s[0].w));
        case VsOp::Rsq: return broadcast(reciprocal(std::sqrt(std::fabs(s[0].w))));
        case VsOp::Slt: return perComponent(s[0], s[1], [](float a, float b) { return a < b ? 1.0f : 0.0f; });
        case VsOp::Sge: return perComponent(s[0], s[1], [](float a, float b) { return a >= b ? 1.0f : 0.0f; });
    }
    return {};
}

// The components of a source's register that the result components in `written` read.
uint8_t componentsRead(VsOp op, const uint8_t* swizzle, uint8_t written) {
    uint8_t lanes = written;  // per-component operations
    switch (op) {
        case VsOp::Dp3: lanes = written ? 0x7 : 0; break;
        case VsOp::Dp4: lanes = written ? 0xF : 0; break;
        case VsOp::Rcp:
        case VsOp::Rsq: lanes = written ? 0x8 : 0; break;
        default: break;
    }
    uint8_t r = 0;
    for (int c = 0; c < 4; ++c)
        if (lanes & (1u << c)) r = static_cast<uint8_t>(r | (1u << swizzle[c]));
    return r;
}

void writeMasked(Vec4& target, const Vec4& value, uint8_t mask) {
    if (mask == 0xF) {
        target = value;
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) target[i] = value[i];
}

Vec4& outputRegister(VsOutputs& o, int r) {
    if (r == kOutPos) return o.position;
    if (r < kOutTex) return o.color[r - kOutColor];
    return o.tex[r - kOutTex];
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

VsRunner::VsRunner(const VsProgram& program, const Vec4* constants) : file_(kFileSize) {
    for (int i = 0; i < kVsInputCount; ++i) file_[static_cast<size_t>(i)] = {0, 0, 0, 1};
    std::copy(constants, constants + kVsConstCount, file_.begin() + kConstBase);
    for (const VsConstantDef& d : program.definitions)
        if (d.reg >= 0 && d.reg < kVsConstCount) file_[static_cast<size_t>(kConstBase + d.reg)] = d.value;
    uint8_t written[kVsTempCount] = {}, zeroed[kVsTempCount] = {};
    for (const VsInstruction& ins : program.code) {
        Step step{};
        step.op = ins.op;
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
                uint8_t unwritten = componentsRead(ins.op, s.swizzle, ins.dst.mask) & ~written[s.index];
                if (unwritten && !zeroed[s.index]) {
                    zeroed[s.index] = 1;
                    zeroedTemps_.push_back(static_cast<int16_t>(slot));
                }
            }
            if (s.file == VsRegFile::Const)
                slot = o.relative ? s.index : (s.index >= 0 && s.index < kVsConstCount ? kConstBase + s.index : kZeroSlot);
            o.slot = static_cast<int16_t>(slot);
        }
        const VsDest& d = ins.dst;
        Dest& o = step.dst;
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
            case VsRegFile::OutFog: o.kind = Dest::Output, o.slot = kOutFog, o.mask = 1; break;
            case VsRegFile::OutPointSize: o.kind = Dest::Output, o.slot = kOutPointSize, o.mask = 1; break;
            default: break;
        }
        code_.push_back(step);
    }
}

Vec4 VsRunner::read(const Source& s, int address) const {
    int slot = s.slot;
    if (s.relative) {
        int reg = s.slot + address;
        slot = reg >= 0 && reg < kVsConstCount ? kConstBase + reg : kZeroSlot;
    }
    const Vec4& raw = file_[static_cast<size_t>(slot)];
    Vec4 r = s.identity ? raw : Vec4{raw[s.swizzle[0]], raw[s.swizzle[1]], raw[s.swizzle[2]], raw[s.swizzle[3]]};
    if (s.negate) r = {-r.x, -r.y, -r.z, -r.w};
    return r;
}

void VsRunner::execute(const std::vector<Step>& code, VsOutputs& out) {
    for (int16_t slot : zeroedTemps_) file_[static_cast<size_t>(slot)] = {};
    int address = 0;
    Vec4 src[3];
    for (const Step& step : code) {
        for (int i = 0; i < step.srcCount; ++i) src[i] = read(step.src[i], address);
        const Vec4 v = evaluate(step.op, src);
        const Dest& d = step.dst;
        switch (d.kind) {
            case Dest::Temp: writeMasked(file_[static_cast<size_t>(d.slot)], v, d.mask); break;
            case Dest::Address:
                address = static_cast<int>(std::floor(v.x + 0.5f));
                addressLow_ = std::min(addressLow_, address);
                addressHigh_ = std::max(addressHigh_, address);
                break;
            case Dest::Output:
                if (d.slot == kOutFog) out.fog = v.x;
                else if (d.slot == kOutPointSize) out.pointSize = v.x;
                else writeMasked(outputRegister(out, d.slot), v, d.mask);
                break;
            case Dest::Nowhere: break;
        }
    }
    for (Vec4& c : out.color)
        for (int i = 0; i < 4; ++i) c[i] = std::clamp(c[i], 0.0f, 1.0f);
}

void VsRunner::run(VsOutputs& out) {
    out = VsOutputs{};
    out.color[0] = out.color[1] = {1, 1, 1, 1};
    execute(code_, out);
}

void VsRunner::update(VsOutputs& out) { execute(changes_, out); }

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
                    differs = address;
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
        auto assign = [&](uint8_t& reg) { reg = static_cast<uint8_t>((reg & ~d.mask) | (result & d.mask)); };
        if (d.kind == Dest::Temp) assign(temp[d.slot - kTempBase]);
        if (d.kind == Dest::Output) assign(output[d.slot]);
        if (d.kind == Dest::Address) address = result & 1;
    }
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
        if (d.kind != Dest::Address) d.mask = need;
        for (int i = 0; i < step.srcCount; ++i) {
            const Source& s = step.src[i];
            if (s.relative) liveAddress = true;
            else if (s.slot >= kTempBase && s.slot < kConstBase)
                liveTemp[s.slot - kTempBase] |= componentsRead(step.op, s.swizzle, need);
        }
        changes_.push_back(step);
    }
    std::reverse(changes_.begin(), changes_.end());
}

void runVertexProgram(const VsProgram& program, const Vec4* constants, const Vec4* inputs, VsOutputs& out) {
    VsRunner runner(program, constants);
    std::copy(inputs, inputs + kVsInputCount, runner.inputs());
    runner.run(out);
}

}  // namespace tunnelux
