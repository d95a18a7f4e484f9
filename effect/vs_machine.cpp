#include "vs_machine.h"

#include <algorithm>
#include <cmath>

namespace tunnelux {
namespace {

struct MachineState {
    const VsProgram& program;
    const Vec4* constants;
    const Vec4* inputs;
    Vec4 temps[kVsTempCount]{};
    int address = 0;
    VsOutputs& out;
};

Vec4 constantAt(const MachineState& st, int reg) {
    if (reg < 0 || reg >= kVsConstCount) return {};
    for (const VsConstantDef& d : st.program.definitions)
        if (d.reg == reg) return d.value;
    return st.constants[reg];
}

Vec4 fetch(const MachineState& st, const VsSource& s) {
    Vec4 raw;
    switch (s.file) {
        case VsRegFile::Input: raw = st.inputs[s.index]; break;
        case VsRegFile::Temp: raw = st.temps[s.index]; break;
        case VsRegFile::Const: raw = constantAt(st, s.relative ? s.index + st.address : s.index); break;
        default: break;
    }
    bool identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
    Vec4 r = identity ? raw : Vec4{raw[s.swizzle[0]], raw[s.swizzle[1]], raw[s.swizzle[2]], raw[s.swizzle[3]]};
    if (s.negate) r = {-r.x, -r.y, -r.z, -r.w};
    return r;
}

Vec4 broadcast(float v) { return {v, v, v, v}; }

template <typename Op>
Vec4 perComponent(const Vec4& a, const Vec4& b, Op f) {
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

float reciprocal(float v) { return v == 0 ? INFINITY : 1.0f / v; }

Vec4 evaluate(const VsInstruction& ins, const Vec4* s) {
    switch (ins.op) {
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

void writeMasked(Vec4& target, const Vec4& value, uint8_t mask) {
    if (mask == 0xF) {
        target = value;
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) target[i] = value[i];
}

void store(MachineState& st, const VsDest& d, const Vec4& v) {
    switch (d.file) {
        case VsRegFile::Temp: writeMasked(st.temps[d.index], v, d.mask); break;
        case VsRegFile::Address: st.address = static_cast<int>(std::floor(v.x + 0.5f)); break;
        case VsRegFile::OutPos: writeMasked(st.out.position, v, d.mask); break;
        case VsRegFile::OutColor: writeMasked(st.out.color[d.index], v, d.mask); break;
        case VsRegFile::OutTex: writeMasked(st.out.tex[d.index], v, d.mask); break;
        case VsRegFile::OutFog: st.out.fog = v.x; break;
        case VsRegFile::OutPointSize: st.out.pointSize = v.x; break;
        default: break;
    }
}

}  // namespace

void runVertexProgram(const VsProgram& program, const Vec4* constants, const Vec4* inputs, VsOutputs& out) {
    out = VsOutputs{};
    out.color[0] = out.color[1] = {1, 1, 1, 1};
    MachineState st{program, constants, inputs, {}, 0, out};
    Vec4 src[3];
    for (const VsInstruction& ins : program.code) {
        for (int i = 0; i < ins.srcCount; ++i) src[i] = fetch(st, ins.src[i]);
        store(st, ins.dst, evaluate(ins, src));
    }
    for (Vec4& c : out.color)
        for (int i = 0; i < 4; ++i) c[i] = std::clamp(c[i], 0.0f, 1.0f);
}

}  // namespace tunnelux
