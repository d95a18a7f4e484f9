/*
 * Turns shader assembly text into a VsProgram in one pass over its lines. assemble() drops
 * comments and blank lines, takes the first remaining line as the version and hands the later ones
 * to a LineAssembler, which appends a declaration, a constant definition or an instruction to the
 * shared program. Statements are checked against what has been collected so far, so an input has
 * to be declared above its first use. The first error ends the pass with its line and message, and
 * the test that oPos is written waits until all lines are in.
 */
#include "vs_assembler.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tunnelux {
namespace {

// The number of sources fixes the operand count a statement must have: sources plus one for the
// destination, so mad takes four operands.
struct OpInfo {
    const char* name;
    VsOp op;
    int sources;
};

// Names are in lower case because statement() lowers the mnemonic before it compares. The names
// are distinct and compared whole, so the order of the rows has no effect.
constexpr OpInfo kOps[] = {
    {"mov", VsOp::Mov, 1}, {"add", VsOp::Add, 2}, {"sub", VsOp::Sub, 2}, {"mul", VsOp::Mul, 2},
    {"mad", VsOp::Mad, 3}, {"dp3", VsOp::Dp3, 2}, {"dp4", VsOp::Dp4, 2}, {"min", VsOp::Min, 2},
    {"max", VsOp::Max, 2}, {"rcp", VsOp::Rcp, 1}, {"rsq", VsOp::Rsq, 1}, {"slt", VsOp::Slt, 2},
    {"sge", VsOp::Sge, 2},
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The result is a view into the caller's characters, so it must not outlive the string it was cut
// from.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Cuts at whichever comment mark comes first. npos is the largest size_t, so the comparison also
// works when one mark is absent: in "mov r0, v0 // a; b" the slashes at 11 beat the semicolon at
// 15.
std::string_view stripComment(std::string_view line) {
    size_t cut = line.find(';');
    size_t slash = line.find("//");
    if (slash < cut) cut = slash;
    return cut == std::string_view::npos ? line : line.substr(0, cut);
}

// Splits at commas outside square brackets and trims the pieces. Empty operands are kept so that
// the callers' operand counts notice them: "r0,,v1" gives three pieces.
std::vector<std::string> splitOperands(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == ',' && depth == 0) {
            out.emplace_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A trailing comma leaves an empty last operand, so "r0," yields two pieces, while blank text
    // yields none.
    if (!trim(cur).empty() || !out.empty()) out.emplace_back(trim(cur));
    return out;
}

// Accepts a decimal integer only when it fills the whole trimmed text, so "3x", an empty text and
// a value too large for int all give nullopt. Negative numbers do parse, which is why the callers
// test for them.
std::optional<int> parseInt(std::string_view s) {
    s = trim(s);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// strtof needs a terminated string, hence the copy of the view. The end check refuses leftovers,
// so "1.5f" is not a number here, while "1e-3" is.
std::optional<float> parseFloat(std::string_view s) {
    std::string t(trim(s));
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return std::nullopt;
    return v;
}

// Both letter sets name the same four components. Only lower case is known, so callers lower their
// text first; -1 marks any other character.
int componentIndex(char c) {
    switch (c) {
        case 'x': case 'r': return 0;
        case 'y': case 'g': return 1;
        case 'z': case 'b': return 2;
        case 'w': case 'a': return 3;
        default: return -1;
    }
}

// Handles a single statement. The program is held by reference and gains an entry only after all
// checks of that statement have passed, so a refused line adds nothing to it.
class LineAssembler {
public:
    LineAssembler(VsProgram& program, int line) : program_(program), line_(line) {}

    std::string error;

    bool statement(std::string_view text) {
        // The mnemonic ends at the first space or tab. With neither, substr takes the whole text
        // and the operands stay empty, which the later checks report.
        size_t sp = text.find_first_of(" \t");
        std::string mnemonic = lower(text.substr(0, sp));
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : trim(text.substr(sp));
        // "dcl_texcoord1 v2" goes on as usage "texcoord1" and operand "v2". Declarations and def
        // are sorted out before the table because they produce no instruction.
        if (mnemonic.rfind("dcl_", 0) == 0) return declaration(mnemonic.substr(4), rest);
        if (mnemonic == "def") return definition(rest);
        for (const OpInfo& info : kOps)
            if (mnemonic == info.name) return instruction(info, rest);
        return fail("unknown instruction '" + mnemonic + "'");
    }

private:
    VsProgram& program_;
    int line_;

    // Returning false lets a check store its message and leave in one statement.
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // Matches the usage name as a prefix and reads what follows as the usage index: "texcoord1"
    // gives index 1, plain "texcoord" gives 0. No name in the table is a prefix of another, so the
    // first match is the right one.
    bool declaration(const std::string& usageText, std::string_view rest) {
        static const struct { const char* name; VsUsage usage; } kUsages[] = {
            {"position", VsUsage::Position}, {"normal", VsUsage::Normal},
            {"color", VsUsage::Color},       {"texcoord", VsUsage::TexCoord},
            {"blendweight", VsUsage::BlendWeight}, {"psize", VsUsage::PointSize},
        };
        for (const auto& u : kUsages) {
            std::string_view name(u.name);
            if (usageText.rfind(name, 0) != 0) continue;
            std::string_view indexText = std::string_view(usageText).substr(name.size());
            int usageIndex = 0;
            if (!indexText.empty()) {
                auto idx = parseInt(indexText);
                if (!idx || *idx < 0 || *idx > 15) return fail("bad usage index in dcl_" + usageText);
                usageIndex = *idx;
            }
            std::string reg = lower(trim(rest));
            // The length test keeps a lone "v" from being parsed as a register without a number.
            auto num = reg.size() > 1 && reg[0] == 'v' ? parseInt(std::string_view(reg).substr(1)) : std::nullopt;
            if (!num || *num < 0 || *num >= kVsInputCount) return fail("dcl needs an input register v0 to v15");
            // A second declaration of the same register would leave two usages competing for one
            // input.
            for (const VsDeclaration& d : program_.declarations)
                if (d.reg == *num) return fail("input register declared twice");
            program_.declarations.push_back({u.usage, usageIndex, *num});
            return true;
        }
        return fail("unknown declaration dcl_" + usageText);
    }

    // "def c4, 0, 0.5, 1, 2" stores those four values for register 4. Definitions are kept in text
    // order, and VsRunner applies them in that order over the caller's constants, so a later one
    // for the same register wins.
    bool definition(std::string_view rest) {
        std::vector<std::string> ops = splitOperands(rest);
        if (ops.size() != 5) return fail("def needs a constant register and four values");
        std::string reg = lower(ops[0]);
        auto num = reg.size() > 1 && reg[0] == 'c' ? parseInt(std::string_view(reg).substr(1)) : std::nullopt;
        if (!num || *num < 0 || *num >= kVsConstCount) return fail("def needs a constant register c0 to c95");
        VsConstantDef def;
        def.reg = *num;
        for (int i = 0; i < 4; ++i) {
            auto v = parseFloat(ops[static_cast<size_t>(i) + 1]);
            if (!v) return fail("def value is not a number");
            def.value[i] = *v;
        }
        program_.definitions.push_back(def);
        return true;
    }

    // Sees just the declarations of earlier lines, which is what enforces declaring before use.
    bool isDeclared(int reg) const {
        for (const VsDeclaration& d : program_.declarations)
            if (d.reg == reg) return true;
        return false;
    }

    // Splits "oT0.xy" into register and write mask and fills the file, the mask and, for numbered
    // registers, the index. The text is lowered first, so the comparisons use "opos" for oPos.
    bool destination(std::string_view text, VsDest& dst) {
        std::string t = lower(trim(text));
        std::string name = t, maskText;
        if (size_t dot = t.find('.'); dot != std::string::npos) {
            name = t.substr(0, dot);
            maskText = t.substr(dot + 1);
        }
        if (name == "opos") {
            dst.file = VsRegFile::OutPos;
        } else if (name == "ofog") {
            dst.file = VsRegFile::OutFog;
        } else if (name == "opts") {
            dst.file = VsRegFile::OutPointSize;
        } else if (name == "a0") {
            dst.file = VsRegFile::Address;
        } else if (name.rfind("od", 0) == 0 || name.rfind("ot", 0) == 0 || name[0] == 'r') {
            // The number starts after one letter for r registers and after two for oD and oT.
            size_t prefix = name[0] == 'r' ? 1 : 2;
            auto num = parseInt(std::string_view(name).substr(prefix));
            if (!num || *num < 0) return fail("bad destination register '" + name + "'");
            if (name[0] == 'r') {
                if (*num >= kVsTempCount) return fail("temporary register out of range");
                dst.file = VsRegFile::Temp;
            } else if (name[1] == 'd') {
                if (*num > 1) return fail("colour output out of range");
                dst.file = VsRegFile::OutColor;
            } else {
                if (*num >= kVsTexCoordCount) return fail("texture output out of range");
                dst.file = VsRegFile::OutTex;
            }
            dst.index = *num;
        } else {
            return fail("register '" + name + "' cannot be written");
        }
        // Without a mask all four components are written; bit 0 stands for x and bit 3 for w.
        dst.mask = 0xF;
        if (!maskText.empty()) {
            dst.mask = 0;
            int last = -1;
            for (char c : maskText) {
                int ci = componentIndex(c);
                // Components must come in rising order without repeats. Starting from -1, the one
                // comparison also catches unknown letters, whose index is -1. ".xz" gives 1 | 4 =
                // 5, while ".zx" fails at x because 0 <= 2.
                if (ci <= last) return fail("bad write mask '." + maskText + "'");
                dst.mask = static_cast<uint8_t>(dst.mask | (1u << ci));
                last = ci;
            }
        }
        // A bare a0 has the full mask by now and is refused too, so the .x has to be written out.
        if (dst.file == VsRegFile::Address && dst.mask != 0x1) return fail("only a0.x can be written");
        return true;
    }

    // Blanks are removed first, so "a0.x + 12" becomes "a0.x+12" and the offset starts at position
    // 5. Just the offset can be checked here: the register finally reached depends on a0.x at run
    // time, where VsRunner::execute reads zeros for one outside the constants.
    bool relativeIndex(const std::string& inside, VsSource& src) {
        // c[a0.x], c[a0.x + n] or c[n + a0.x]
        std::string s;
        for (char c : inside)
            if (!std::isspace(static_cast<unsigned char>(c))) s += c;
        src.relative = true;
        if (s == "a0.x") {
            src.index = 0;
            return true;
        }
        std::string other;
        if (s.rfind("a0.x+", 0) == 0) other = s.substr(5);
        else if (s.size() > 5 && s.compare(s.size() - 5, 5, "+a0.x") == 0) other = s.substr(0, s.size() - 5);
        else return fail("bad relative address '" + inside + "'");
        auto num = parseInt(other);
        if (!num || *num < 0 || *num >= kVsConstCount) return fail("bad relative offset '" + other + "'");
        src.index = *num;
        return true;
    }

    // Takes the text apart from the outside in: sign, then swizzle, then register. Flags and
    // swizzle that the text does not mention keep the values of the fresh VsSource.
    bool source(std::string_view text, VsSource& src) {
        std::string t = lower(trim(text));
        if (!t.empty() && t[0] == '-') {
            src.negate = true;
            t = std::string(trim(std::string_view(t).substr(1)));
        }
        std::string swz;
        std::string reg = t;
        size_t close = t.rfind(']');
        // The dot inside a0.x must not be taken for the swizzle, so the search begins at the
        // closing bracket. "c[a0.x + 4].xyz" splits at position 11 into "c[a0.x + 4]" and "xyz".
        size_t dot = t.find('.', close == std::string::npos ? 0 : close);
        if (dot != std::string::npos) {
            reg = t.substr(0, dot);
            swz = t.substr(dot + 1);
        }
        if (reg.empty()) return fail("missing source register");
        if (reg[0] == 'c' && reg.size() > 1 && reg[1] == '[') {
            if (reg.back() != ']') return fail("unclosed relative address");
            src.file = VsRegFile::Const;
            // Dropping "c[" and "]" removes three characters: the 11 of "c[a0.x + 4]" leave the 8
            // of "a0.x + 4". A plain number in brackets, as in c[5], is refused there.
            if (!relativeIndex(reg.substr(2, reg.size() - 3), src)) return false;
        } else {
            auto num = parseInt(std::string_view(reg).substr(1));
            if (!num || *num < 0) return fail("bad source register '" + reg + "'");
            switch (reg[0]) {
                case 'v':
                    if (*num >= kVsInputCount) return fail("input register out of range");
                    if (!isDeclared(*num)) return fail("input register v" + std::to_string(*num) + " not declared");
                    src.file = VsRegFile::Input;
                    break;
                case 'r':
                    if (*num >= kVsTempCount) return fail("temporary register out of range");
                    src.file = VsRegFile::Temp;
                    break;
                case 'c':
                    if (*num >= kVsConstCount) return fail("constant register out of range");
                    src.file = VsRegFile::Const;
                    break;
                default: return fail("register '" + reg + "' cannot be read");
            }
            src.index = *num;
        }
        // A short swizzle repeats its last component: ".x" reads x four times and ".xy" reads x,
        // y, y, y. rcp and rsq rely on this, since the machine takes their operand from the fourth
        // place.
        if (!swz.empty()) {
            if (swz.size() > 4) return fail("bad swizzle '." + swz + "'");
            for (size_t i = 0; i < 4; ++i) {
                int ci = componentIndex(swz[std::min(i, swz.size() - 1)]);
                if (ci < 0) return fail("bad swizzle '." + swz + "'");
                src.swizzle[i] = static_cast<uint8_t>(ci);
            }
        }
        return true;
    }

    // Several sources may share one constant or input register, even with different swizzles: "mul
    // r0, c1.x, c1.y" passes, "add r0, c1, c2" does not. -2 means none seen yet. c4 and c[a0.x +
    // 4] count as different, because their registers can differ at run time. Temporaries are not
    // limited.
    bool readPortsOk(const VsInstruction& ins) {
        int constReg = -2, inputReg = -2;
        bool constRelative = false;
        for (int i = 0; i < ins.srcCount; ++i) {
            const VsSource& s = ins.src[i];
            if (s.file == VsRegFile::Const) {
                bool same = constReg == s.index && constRelative == s.relative;
                if (constReg != -2 && !same) return fail("only one constant register may be read per instruction");
                constReg = s.index;
                constRelative = s.relative;
            } else if (s.file == VsRegFile::Input) {
                if (inputReg != -2 && inputReg != s.index)
                    return fail("only one input register may be read per instruction");
                inputReg = s.index;
            }
        }
        return true;
    }

    // The operand count is checked before any operand is indexed, and the instruction is stored
    // last, once the destination, the sources and the register limits have passed.
    bool instruction(const OpInfo& info, std::string_view rest) {
        std::vector<std::string> ops = splitOperands(rest);
        if (static_cast<int>(ops.size()) != info.sources + 1)
            return fail(std::string(info.name) + " needs " + std::to_string(info.sources + 1) + " operands");
        if (program_.code.size() >= static_cast<size_t>(kVsMaxInstructions)) return fail("too many instructions");
        VsInstruction ins;
        ins.op = info.op;
        ins.srcCount = info.sources;
        ins.line = line_;
        if (!destination(ops[0], ins.dst)) return false;
        if (ins.dst.file == VsRegFile::Address && ins.op != VsOp::Mov) return fail("a0 is written only by mov");
        for (int i = 0; i < info.sources; ++i)
            if (!source(ops[static_cast<size_t>(i) + 1], ins.src[i])) return false;
        if (!readPortsOk(ins)) return false;
        program_.code.push_back(ins);
        return true;
    }
};

}  // namespace

// After a failure `out` still holds the statements before the bad line, so callers have to look at
// ok before using it.
VsAssembleResult VsAssembler::assemble(std::string_view text, VsProgram& out) {
    out = VsProgram{};
    VsAssembleResult result;
    bool versionSeen = false;
    int lineNo = 0;
    int lastStatement = 0;
    size_t pos = 0;
    // The <= gives the text after the last newline a turn, even an empty one; pos then becomes
    // size + 1 and the loop ends. Carriage returns disappear in trim.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++lineNo;
        std::string_view line = trim(stripComment(text.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty()) continue;
        // Remembered for the oPos error, which belongs to no single line and is reported at the
        // last statement.
        lastStatement = lineNo;
        if (!versionSeen) {
            std::string v = lower(line);
            if (v != "vs_1_1" && v != "vs.1.1") {
                result.line = lineNo;
                result.message = "the program must start with vs_1_1";
                return result;
            }
            versionSeen = true;
            continue;
        }
        LineAssembler la(out, lineNo);
        if (!la.statement(line)) {
            result.line = lineNo;
            result.message = la.error;
            return result;
        }
    }
    if (!versionSeen) {
        result.message = "empty program";
        return result;
    }
    // One write to any component of oPos is enough.
    bool writesPos = false;
    for (const VsInstruction& ins : out.code) writesPos = writesPos || ins.dst.file == VsRegFile::OutPos;
    if (!writesPos) {
        result.line = lastStatement;
        result.message = "the program never writes oPos";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tunnelux
