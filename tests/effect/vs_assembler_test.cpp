// The vertex shader assembler and machine: the tunnel's own program, small programs
// of each feature, and programs that must be refused.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "resource_module.h"
#include "vs_assembler.h"
#include "vs_machine.h"

namespace tunnelux {
namespace {

// Holds the registers around a program: constants, inputs and outputs. The two arrays start at
// zero and keep their values between runs, so a test can change one register and run again with
// the rest as they were.
struct Machine {
    Vec4 constants[kVsConstCount]{};
    Vec4 inputs[kVsInputCount]{};
    VsOutputs out;

    // Assembles the text anew for each call and then runs it for one vertex. EXPECT reports the
    // assembler's line and message here, and the false return lets the caller's ASSERT_TRUE stop
    // before it reads outputs that were not computed. ASSERT itself would need a void function.
    bool run(const std::string& text) {
        VsProgram program;
        VsAssembleResult r = VsAssembler::assemble(text, program);
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
        if (!r.ok) return false;
        runVertexProgram(program, constants, inputs, out);
        return true;
    }
};

std::string program(const std::string& body) {
    return "vs_1_1\ndcl_position v0\ndcl_color v6\n" + body + "\nmov oPos, v0\n";
}

TEST(VsAssembler, TunnelShaderAssemblesWithItsDeclarations) {
    std::string text;
    ASSERT_TRUE(ResourceModule::builtIn().loadRawData(157, text));
    VsProgram p;
    VsAssembleResult r = VsAssembler::assemble(text, p);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    // Asserted rather than expected, because the lines below index four entries and must not run
    // on a shorter list.
    ASSERT_EQ(p.declarations.size(), 4u);
    EXPECT_EQ(p.declarations[0].usage, VsUsage::Position);
    EXPECT_EQ(p.declarations[0].reg, 0);
    EXPECT_EQ(p.declarations[1].usage, VsUsage::Normal);
    EXPECT_EQ(p.declarations[1].reg, 3);
    EXPECT_EQ(p.declarations[2].usage, VsUsage::Color);
    EXPECT_EQ(p.declarations[2].reg, 6);
    EXPECT_EQ(p.declarations[3].usage, VsUsage::TexCoord);
    EXPECT_EQ(p.declarations[3].reg, 7);
    EXPECT_NE(text.find("\n;"), std::string::npos) << "the text keeps its comment lines";
}

// The six steps computed by hand for one vertex of ring 3.
TEST(VsMachine, TunnelShaderFollowsItsSixSteps) {
    std::string text;
    ASSERT_TRUE(ResourceModule::builtIn().loadRawData(157, text));
    Machine m;
    m.constants[0] = {0, 0, 2, 255};        // scale factor 2
    m.constants[1] = {1, 0.5f, 0.25f, 0.75f};
    // Makes c4 to c7 the rows of an identity matrix, one row to a register; the next line replaces
    // the first row. With w at 1 that row gives x + 10, so a position that skipped the matrix
    // would show in x.
    for (int r = 0; r < 4; ++r) m.constants[4 + r] = {r == 0 ? 1.f : 0, r == 1 ? 1.f : 0, r == 2 ? 1.f : 0, r == 3 ? 1.f : 0};
    m.constants[4] = {1, 0, 0, 10};         // x row picks up w * 10
    m.constants[10] = {1, 1, 1, 0};
    m.constants[11] = {0, 0, 2, 16.f / 255};
    // Two components lie below one and two above, so the same ambient colour shows both a value
    // passed through and a value cut off at one.
    m.constants[12] = {0.5f, 1.5f, 1.5f, 0.5f};
    // 3/255 in v6.x times 255 in c0.w gives 3, and 20 + 3 is c23. The neighbours c22 and c24 stay
    // zero, so an index off by one would leave x at 0.2 * 2 + 10 = 10.4 instead of 11.4.
    m.constants[23] = {0.5f, -1, 0, 0};     // ring 3's offset
    m.inputs[0] = {0.2f, 0.3f, 0.4f, 1};
    m.inputs[3] = {0.1f, 0.2f, -0.6f, 0};   // dot with (1,1,1) is negative: diffuse term 0
    m.inputs[6] = {3.0f / 255, 0, 1, 1};
    // These slide by c1.zw: -0.5 + 0.25 = -0.25 and 0.25 + 0.75 = 1.
    m.inputs[7] = {-0.5f, 0.25f, 0, 0};
    ASSERT_TRUE(m.run(text));
    // Steps 1 to 4: offset (0.7, -0.7, 0.4, 1), x and y doubled, then the matrix.
    EXPECT_FLOAT_EQ(m.out.position.x, 1.4f + 10);
    EXPECT_FLOAT_EQ(m.out.position.y, -1.4f);
    EXPECT_FLOAT_EQ(m.out.position.z, 0.4f);
    EXPECT_FLOAT_EQ(m.out.position.w, 1);
    // Step 5.
    EXPECT_FLOAT_EQ(m.out.tex[0].x, -0.25f);
    EXPECT_FLOAT_EQ(m.out.tex[0].y, 1.0f);
    // Step 6 with the diffuse term clamped to zero: ambient, saturated at one.
    EXPECT_FLOAT_EQ(m.out.color[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m.out.color[0].y, 1);
    EXPECT_FLOAT_EQ(m.out.color[0].z, 1);
    EXPECT_FLOAT_EQ(m.out.color[0].w, 0.5f);

    m.inputs[3] = {0.5f, 0.5f, 0.5f, 0};  // dot 1.5: blue gets 1.5 * 2 more, alpha 1.5 * 16/255 more
    // The registers persist in m, so v3 is the single difference from the first run.
    ASSERT_TRUE(m.run(text));
    EXPECT_FLOAT_EQ(m.out.color[0].z, 1);
    // Blue was at one even without the diffuse term, so alpha is the component that shows it: 0.5
    // + 24/255 is about 0.594, still under the clamp. The tolerance allows for a different order
    // of rounding.
    EXPECT_NEAR(m.out.color[0].w, 0.5f + 1.5f * 16 / 255, 1e-6);
}

// A case's words as a test name: letters and digits, everything else '_'.
std::string testNameOf(const std::string& words) {
    std::string n = words;
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so "rcp of w"
    // becomes "rcp_of_w". The cast below is needed because isalnum is undefined for a negative
    // char. Two cases that differ in punctuation alone would collide, and duplicate names are
    // refused.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

struct SmallProgramCase {
    const char* name;
    // Goes through program(), so it may read v0 and v6 but no other input, and it has to leave its
    // result in oD0.
    const char* body;
    Vec4 expectedD0;
};

// Test output names the case, not the bytes of the record.
void PrintTo(const SmallProgramCase& c, std::ostream* os) { *os << c.name; }

class VsSmallPrograms : public ::testing::TestWithParam<SmallProgramCase> {};

// Every case runs on the same register values, and its expected colour is worked out from them. A
// change to one of these numbers therefore changes the answers in the table below.
TEST_P(VsSmallPrograms, ComputeTheExpectedColour) {
    Machine m;
    m.constants[2] = {0.1f, 0.2f, 0.3f, 0.4f};
    m.constants[5] = {0.5f, 0.25f, 0.125f, 1};
    m.constants[7] = {0.9f, 0.8f, 0.7f, 0.6f};
    m.constants[95] = {0.75f, 0.5f, 0.25f, 1};
    m.inputs[0] = {1, 2, 3, 1};
    // w is 1 so that a case can load a0 with 1, or with -1 through a negated source, and step just
    // past either end of the constant file.
    m.inputs[6] = {0.25f, 0.5f, 0.75f, 1};
    ASSERT_TRUE(m.run(program(GetParam().body)));
    const Vec4& e = GetParam().expectedD0;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.out.color[0][i], e[i], 1e-6) << GetParam().name << " component " << i;
}

// Expected colours are what remains after clamping to 0..1. In "mad" w is 1 * 1 + 0.4 = 1.4 and
// ends at 1; in "negate and add" y is 0.25 - 0.5 and ends at 0. In "relative constant" the dp4 of
// four 0.6 values is 1.44, which a0 rounds to 1, so c[1 + 4] reads c5.
INSTANTIATE_TEST_SUITE_P(
    Features, VsSmallPrograms,
    ::testing::Values(
        SmallProgramCase{"swizzle", "mov oD0, v6.wzyx", {1, 0.75f, 0.5f, 0.25f}},
        SmallProgramCase{"short swizzle repeats last", "mov oD0, v6.yx", {0.5f, 0.25f, 0.25f, 0.25f}},
        SmallProgramCase{"write mask keeps the rest", "mov r0, c2\nmov r0.yw, v6.x\nmov oD0, r0", {0.1f, 0.25f, 0.3f, 0.25f}},
        SmallProgramCase{"negate and add", "add oD0, c5, -v6", {0.25f, 0, 0, 0}},
        SmallProgramCase{"sub", "sub oD0, v6, c2", {0.15f, 0.3f, 0.45f, 0.6f}},
        SmallProgramCase{"mad", "mov r1, c5\nmad oD0, v6, r1, c2", {0.225f, 0.325f, 0.39375f, 1}},
        SmallProgramCase{"dp3 broadcasts", "mul r0, v6, c2\ndp3 oD0, r0, r0", {0.06125f, 0.06125f, 0.06125f, 0.06125f}},
        SmallProgramCase{"dp4", "dp4 oD0, v6, c2", {0.75f, 0.75f, 0.75f, 0.75f}},
        SmallProgramCase{"min and max", "max r0, v6, c2\nmin oD0, r0, c7", {0.25f, 0.5f, 0.7f, 0.6f}},
        SmallProgramCase{"rcp of w", "mul r0, v6.w, c5.w\nadd r0, r0, r0\nrcp oD0, r0.w", {0.5f, 0.5f, 0.5f, 0.5f}},
        SmallProgramCase{"slt and sge", "slt r0, v6, c5\nsge r1, v6, c5\nmul oD0, r0, c7\nadd oD0.w, r1.x, c2.x",
                         {0.9f, 0, 0, 0.1f}},
        SmallProgramCase{"relative constant", "mul r0.x, v6.x, c5.x\nmul r0.x, r0.x, c7.w\nmov r1, c7.w\n"
                                              "dp4 r2.x, r1, r1\nmov a0.x, r2.x\nmov oD0, c[a0.x + 4]",
                         {0.5f, 0.25f, 0.125f, 1}},
        // The constant file's ends; c95 holds a colour, so a read of it cannot pass for zero.
        SmallProgramCase{"relative below the first register reads zero", "mov a0.x, -v6.w\nmov oD0, c[a0.x]",
                         {0, 0, 0, 0}},
        SmallProgramCase{"relative one past the last register reads zero", "mov a0.x, v6.w\nmov oD0, c[95 + a0.x]",
                         {0, 0, 0, 0}},
        SmallProgramCase{"relative last register is read", "mov a0.x, v6.w\nmov oD0, c[94 + a0.x]",
                         {0.75f, 0.5f, 0.25f, 1}},
        // Equal operands: slt gives 0 and sge gives 1 in every component.
        SmallProgramCase{"slt and sge with equal operands", "mov r2, v6\nslt r0, r2, v6\nsge r1, r2, v6\n"
                                                            "mul r1, r1, c2\nmad oD0, r0, c7, r1",
                         {0.1f, 0.2f, 0.3f, 0.4f}},
        SmallProgramCase{"def overrides the caller", "def c2, 0.5, 0.5, 0.5, 0.5\nmov oD0, c2", {0.5f, 0.5f, 0.5f, 0.5f}},
        SmallProgramCase{"colour saturates", "add oD0, v6, v6", {0.5f, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<SmallProgramCase>& param) { return testNameOf(param.param.name); });

// An index made from a colour channel can land a little below its whole number. Here 2.9999 has to
// select c3; cutting off the fraction would select c2, which is zero in this test, and c4 holds a
// different value to show a step too far.
TEST(VsMachine, AddressRegisterRoundsToNearest) {
    Machine m;
    m.constants[3] = {0.3f, 0.3f, 0.3f, 0.3f};
    m.constants[4] = {0.7f, 0.7f, 0.7f, 0.7f};
    m.constants[8] = {255, 0, 0, 0};
    m.inputs[6] = {2.9999f / 255, 0, 0, 0};  // ring 3 arriving slightly low
    ASSERT_TRUE(m.run(program("mul r0.x, v6.x, c8.x\nmov a0.x, r0.x\nmov oD0, c[a0.x]")));
    EXPECT_FLOAT_EQ(m.out.color[0].x, 0.3f);
}

// A runner narrowed to what changed constants reach must bring an earlier run's
// outputs to exactly what a whole run gives with the new constants, for every vertex,
// and report which outputs it rewrites.
struct ChangeCase {
    const char* name;
    const char* body;                          // declares v0 (position) and v6 (colour)
    // Registers not listed keep the value of the first run, and so do listed components that are
    // given the same number again.
    std::vector<std::pair<int, Vec4>> change;  // constants of the second run
    // One bit for each component, x being 1 and w being 8. When c1 goes from (1, 0.5, 0, 0.25) to
    // (1, 0.7, 0, 0.5), y and w differ, so a colour multiplied by it has the mask 0xA.
    uint8_t position, colour, tex;             // components update() rewrites
};

TEST(VsRunnerChanges, UpdateMatchesAWholeRunAndNamesTheOutputsItRewrites) {
    // The masks follow the change through the program. A changed source of a dot product touches
    // all four broadcast components (0xF), while a temporary overwritten before use passes nothing
    // on. A changed c0.w alters the address itself, so the whole relative read counts as changed,
    // even though c20 onward stay the same.
    const ChangeCase cases[] = {
        {"texture slide only", "mov oPos, v0\nmov oD0, v6\nadd oT0.xy, v6.xy, c1.zw", {{1, {1, 0.5f, 0.3f, 0.9f}}},
         0, 0, 0x3},
        {"one component of a constant", "mov oPos, v0\nmul r0, v6, c1\nmov oD0, r0\nadd oT0, v0, c1.x",
         {{1, {1, 0.7f, 0, 0.5f}}}, 0, 0xA, 0},
        {"through temporaries and a dot product", "mul r1, v6, c3\ndp3 r2.x, r1, v0\nmov oPos, v0\nmov oD0, r2.x",
         {{3, {0, 0, 2, 0}}}, 0, 0xF, 0},
        {"overwritten before the output", "mov r0, c3\nmov r0, v6\nmov oPos, v0\nmov oD0, r0", {{3, {9, 9, 9, 9}}},
         0, 0, 0},
        {"relative read reaching a changed register", "mul r0.x, v6.x, c0.w\nmov a0.x, r0.x\n"
                                                      "add oPos, v0, c[a0.x + 20]\nmov oD0, v6",
         {{22, {0.5f, 0.25f, 0, 0}}}, 0x3, 0, 0},
        {"relative read beyond the reached registers", "mul r0.x, v6.x, c0.w\nmov a0.x, r0.x\n"
                                                       "add oPos, v0, c[a0.x + 20]\nmov oD0, v6",
         {{30, {0.5f, 0.25f, 0, 0}}}, 0, 0, 0},
        {"changed address", "mul r0.x, v6.x, c0.w\nmov a0.x, r0.x\nadd oPos, v0, c[a0.x + 20]\nmov oD0, v6",
         {{0, {0, 0, 1, 254}}}, 0xF, 0, 0},
        {"def keeps a changed register fixed", "def c4, 1, 2, 3, 4\nmov oPos, v0\nadd oD0, v6, c4",
         {{4, {0, 0, 0, 0}}}, 0, 0, 0},
        {"temporary read before written", "add r3, r3, c5\nmov oPos, v0\nmov oD0, r3", {{5, {0.5f, 0.5f, 1, 1}}},
         0, 0x1, 0},
    };
    for (const ChangeCase& c : cases) {
        VsProgram p;
        // The header is written out here instead of using program(), whose closing mov would
        // overwrite the oPos results that several of these cases check.
        const std::string text = std::string("vs_1_1\ndcl_position v0\ndcl_color v6\n") + c.body + "\n";
        ASSERT_TRUE(VsAssembler::assemble(text, p).ok) << c.name;
        Vec4 before[kVsConstCount]{}, after[kVsConstCount]{};
        before[0] = {0, 0, 1, 255};
        before[1] = {1, 0.5f, 0, 0.25f};
        before[3] = {0.5f, 1, 0.25f, 2};
        before[5] = {0.125f, 0.5f, 1, 1};
        // Each register from c20 to c39 gets its own x and y, so a relative read of the wrong one
        // gives a different position. c22 starts as (0.22, -0.44), and the case that changes it
        // leaves z and w at zero, hence the mask 0x3.
        for (int r = 20; r < 40; ++r) before[r] = {0.01f * r, -0.02f * r, 0, 0};
        std::copy(before, before + kVsConstCount, after);
        for (const auto& [reg, value] : c.change) after[reg] = value;
        VsRunner earlier(p, before), whole(p, after), narrowed(p, after);
        // Rings 0 to 3 through the colour's red channel, as the tunnel passes them.
        std::vector<VsOutputs> first;
        for (int v = 0; v < 4; ++v) {
            earlier.inputs()[0] = {0.1f * v, 0.3f, -0.2f * v, 1};
            // v / 255 times the 255 in c0.w gives addresses 0 to 3, so the relative cases read c20
            // to c23 in the first run.
            earlier.inputs()[6] = {static_cast<float>(v) / 255, 0.5f, 0.25f * v, 1};
            first.emplace_back();
            earlier.run(first.back());
        }
        // Has to come after the earlier runner's four vertices. Which registers a relative read
        // reached is known from those runs: a change to c22 counts, and one to c30 does not.
        narrowed.keepChangesFrom(earlier);
        EXPECT_EQ(narrowed.changedOutput(VsRegFile::OutPos, 0), c.position) << c.name;
        EXPECT_EQ(narrowed.changedOutput(VsRegFile::OutColor, 0), c.colour) << c.name;
        // Looks at x and y alone, the two components that the texture slide writes.
        EXPECT_EQ(narrowed.changedOutput(VsRegFile::OutTex, 0) & 0x3, c.tex) << c.name;
        for (int v = 0; v < 4; ++v) {
            for (VsRunner* r : {&whole, &narrowed}) {
                // These must repeat the inputs of the first pass exactly, since update() starts
                // from the outputs stored for the same vertex.
                r->inputs()[0] = {0.1f * v, 0.3f, -0.2f * v, 1};
                r->inputs()[6] = {static_cast<float>(v) / 255, 0.5f, 0.25f * v, 1};
            }
            // got begins as the earlier run's result, so a component that update() wrongly leaves
            // alone keeps its old value and fails the comparison with want.
            VsOutputs want, got = first[static_cast<size_t>(v)];
            whole.run(want);
            narrowed.update(got);
            for (int i = 0; i < 4; ++i) {
                // Compared without a tolerance: a narrowed run must give the same floats as a
                // whole run, not merely close ones.
                EXPECT_EQ(got.position[i], want.position[i]) << c.name << ": vertex " << v << " position " << i;
                EXPECT_EQ(got.color[0][i], want.color[0][i]) << c.name << ": vertex " << v << " colour " << i;
                EXPECT_EQ(got.tex[0][i], want.tex[0][i]) << c.name << ": vertex " << v << " tex " << i;
            }
        }
    }
}

struct MalformedCase {
    const char* text;
    // Counted from 1, with comment lines included; 0 stands for a text that has no line to blame.
    int line;
    const char* messagePart;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << "line " << c.line << ": " << c.messagePart; }

class VsMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Checks the refusal, the line and a fragment of the message separately. The fragment leaves the
// rest of the wording free to change.
TEST_P(VsMalformed, IsRefusedAtItsLine) {
    VsProgram p;
    VsAssembleResult r = VsAssembler::assemble(GetParam().text, p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, GetParam().line) << r.message;
    EXPECT_NE(r.message.find(GetParam().messagePart), std::string::npos) << r.message;
}

// Each text breaks one rule and is valid up to that point, so that the intended error is the first
// one met. A missing oPos write can be known only at the end and is reported at the last line, 3
// in that case.
INSTANTIATE_TEST_SUITE_P(
    Errors, VsMalformed,
    ::testing::Values(
        MalformedCase{"", 0, "empty"},
        MalformedCase{"; only a comment\nmov oPos, c0\n", 2, "vs_1_1"},
        MalformedCase{"vs_1_1\nfoo r0, r1\n", 2, "unknown instruction"},
        MalformedCase{"vs_1_1\ndcl_position v0\nadd r0, v0\nmov oPos, r0\n", 3, "operands"},
        MalformedCase{"vs_1_1\nmov oPos, v0\n", 2, "not declared"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmad r0, v0, c1, c2\nmov oPos, r0\n", 3, "one constant"},
        MalformedCase{"vs_1_1\ndcl_position v0\ndcl_normal v1\nadd r0, v0, v1\nmov oPos, r0\n", 4, "one input"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov r12, v0\n", 3, "out of range"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov r0.yx, v0\n", 3, "write mask"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov r0, v0.xq\n", 3, "swizzle"},
        MalformedCase{"vs_1_1\ndcl_position v0\nadd a0.x, v0.x, v0.x\n", 3, "a0"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov r0, c[a0.y + 2]\n", 3, "relative"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov v0, c1\n", 3, "cannot be written"},
        MalformedCase{"vs_1_1\ndcl_position v0\ndcl_normal v0\n", 3, "twice"},
        MalformedCase{"vs_1_1\ndcl_position v0\nmov r0, v0\n", 3, "oPos"},
        MalformedCase{"vs_1_1\ndef c1, 1, 2, x, 4\n", 2, "number"}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) {
        return testNameOf(std::string(param.param.messagePart) + " at line " + std::to_string(param.param.line));
    });

TEST(VsAssembler, RefusesMoreThan128Instructions) {
    std::string text = "vs_1_1\ndcl_position v0\n";
    for (int i = 0; i < 128; ++i) text += "mov oPos, v0\n";
    VsProgram p;
    EXPECT_TRUE(VsAssembler::assemble(text, p).ok);
    text += "mov oPos, v0\n";
    VsAssembleResult r = VsAssembler::assemble(text, p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 131);
}

}  // namespace
}  // namespace tunnelux
