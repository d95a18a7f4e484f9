// The check that keeps characters beyond ASCII and control characters out of the TOML
// library's way: it must find every string TOML has, and take a quote as a string's
// start only where a string may start.

#include "tomlread/toml_guard.h"

#include <gtest/gtest.h>

namespace qrv::tomlread::test {
namespace {

#define E "\xC3\xA9"  // é, two bytes beyond ASCII

struct GuardCase {
  const char* name;
  const char* text;
  uint32_t line;    // 0: passes
  const char* what;
};

void PrintTo(const GuardCase& k, std::ostream* os) { *os << k.name; }

constexpr const char* kOutside = "a control character or one beyond ASCII outside a string or comment";
constexpr const char* kUnclosed = "a string without its end on its line";
constexpr const char* kNotAValue = "expected a value: a text, a number, true, false, a date or a time";
constexpr const char* kBackslash = "a character beyond ASCII after a backslash in a multi-line string (write it as \\uXXXX)";

class TomlGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(TomlGuard, FindsStringsAsTomlHasThem) {
  const GuardCase& k = GetParam();
  const TomlGuardFinding found = checkTomlText(k.text);
  EXPECT_EQ(found.line, k.line) << k.text;
  EXPECT_STREQ(found.what, k.what) << k.text;
}

const GuardCase kGuardCases[] = {
    // Strings of every kind, as values and as keys, and comments.
    {"BasicValue", "a = \"" E "\"\n", 0, ""},
    {"LiteralValue", "a = '" E "'\n", 0, ""},
    {"MultiLineBasicValue", "a = \"\"\"\n" E "\n\"\" \" " E "\"\"\"\nb = 1 # " E "\n", 0, ""},
    {"MultiLineLiteralValue", "a = '''" E "\n'' '" E "'''\n", 0, ""},
    {"QuotedKeys", "\"" E "\" = 1\n'" E "'.\"" E "\" . b = 2\n", 0, ""},
    {"Headers", "[ \"" E "\" . 'x' ]\n[['" E "']] # " E "\n", 0, ""},
    {"Comments", "# " E "\n  # " E "\na = 1# " E "\n", 0, ""},
    {"ArrayOverLines", "a = [ # " E "\n  \"" E "\", # " E "\n\n  '" E "',\n]\n", 0, ""},
    {"NestedInlineTables", "a = { \"" E "\" = '" E "', b = [{c = \"" E "\"}, []], d = {} }\n", 0, ""},
    {"EscapedQuotes", "a = \"\\\"" E "\\\\\"\nb = \"\"\"\\\"\"\"" E "\"\"\"\n", 0, ""},
    {"FiveQuotesEndAMultiLineString", "a = \"\"\"x\"\"\"\"\"\nb = '''y'''''\nc = \"" E "\"\n", 0, ""},
    {"EmptyStrings", "a = \"\"\nb = ''\n\"\" = '" E "'\n", 0, ""},
    {"DateAndTimeApartBySpace", "d = 1979-05-27 07:32:00Z\ne = [1979-05-27 07:32:00.5, 1]\nf = \"" E "\"\n", 0, ""},
    {"CarriageReturnLineFeed", "a = \"" E "\"\r\n[t]\r\nb = '" E "'\r\n", 0, ""},
    {"NumbersBooleansDatesAndTimes",
     "a = [+1, -0, 1_000, 0xDEAD_beef, 0o755, 0b1101]\nb = [3.14, -0.0, 5e+22, 1E6, 6.626e-34, 1e0_1]\n"
     "c = [inf, -nan, +inf, true, false]\nd = [1979-05-27T07:32:00Z, 1979-05-27T00:32:00.999999-07:00]\n"
     "e = [1979-05-27 07:32:00, 1979-05-27, 07:32:00.5, 1979-05-27t07:32:00z]\nf = \"" E "\"\n", 0, ""},
    {"EscapesAndLineEndingBackslashes", "a = \"\"\"\\\\" E "\\u00E9 \\\n  x\\\r\n\n  \\t" E "\"\"\"\n", 0, ""},
    // Beyond ASCII or control characters between tokens.
    {"BareKey", "a = 1\n" E " = 2\n", 2, kOutside},
    {"AfterValue", "a = 'x' " E "\n", 1, kOutside},
    {"LoneCarriageReturn", "a = 1\rb = 2\n", 1, kOutside},
    {"Delete", "a = 1\n\x7F\n", 2, kOutside},
    {"MarkNotAtTheStart", "a = 1\n\xEF\xBB\xBF\n", 2, kOutside},
    // Structure that is not TOML's: a quote where no string may start, a string without
    // its end, a value where a key belongs.
    {"QuoteRightAfterANumber", "d=5'\xC4\xA9", 1, "expected the end of the line"},
    {"QuoteAfterAString", "d = \"a\"'" E "'\n", 1, "expected the end of the line"},
    {"QuoteAfterAFloatsDot", "d = 1.'" E "'\n", 1, kNotAValue},
    {"QuoteAfterAnEqualsInAValue", "d = 1='" E "'\n", 1, "expected the end of the line"},
    {"QuoteAfterAnArrayValue", "d = [1 '" E "']\n", 1, "expected ',' or ']' after a value in an array"},
    {"SpaceInADateNotBeforeATime", "d = 1979-05-27 0 07:32:00Z\n", 1, "expected the end of the line"},
    {"SpaceInADateBeforeAnHour", "d = 1979-05-27 07\n", 1, "expected the end of the line"},
    {"SpaceAfterATime", "d = 07:32:00 07:32:00\n", 1, "expected the end of the line"},
    {"TwoSpacesBeforeATime", "d = 1979-05-27  07:32:00\n", 1, "expected the end of the line"},
    {"TimeWithALetterForItsT", "d = 1799-05-27tr:ue01:32:00\n", 1, kNotAValue},
    {"DateWithAnEmptyTime", "d = 1979-05-27T\n", 1, kNotAValue},
    {"LeadingZero", "d = 00\n", 1, kNotAValue},
    {"TwoUnderscores", "d = 1__0\n", 1, kNotAValue},
    {"UnderscoreFirst", "d = _1\n", 1, kNotAValue},
    {"UnderscoreLast", "d = 1_\n", 1, kNotAValue},
    {"FractionWithoutWhole", "d = .5\n", 1, kNotAValue},
    {"WholeWithoutFraction", "d = 1.\n", 1, kNotAValue},
    {"ExponentAfterADot", "d = 1.e5\n", 1, kNotAValue},
    {"SignedHex", "d = +0x1\n", 1, kNotAValue},
    {"PrefixWithoutDigits", "d = 0x\n", 1, kNotAValue},
    {"HexDigitInOctal", "d = 0o8\n", 1, kNotAValue},
    {"HalfABoolean", "d = tru\n", 1, kNotAValue},
    {"TimeWithoutSeconds", "d = 07:32\n", 1, kNotAValue},
    {"OffsetOnALocalTime", "d = 07:32:00+09:00\n", 1, kNotAValue},
    {"OffsetWithoutColon", "d = 1979-05-27T07:32:00+0900\n", 1, kNotAValue},
    {"FractionWithoutDigits", "d = 07:32:00.\n", 1, kNotAValue},
    {"CapitalInf", "d = Inf\n", 1, kNotAValue},
    {"MalformedValueAtTheEnd", "d = [1978-09-02TTTin32:0", 1, kNotAValue},
    {"EscapeOfACharacterBeyondAscii", "a = \"\"\"\\" E "\"\"\"\n", 1, kBackslash},
    {"LineEndingBackslashBeforeACharacterBeyondAscii", "a = \"\"\"x\\\n\n  " E "\"\"\"\n", 3, kBackslash},
    {"BlankAfterABackslashThenBeyondAscii", "a = \"\"\"x\\ " E "\"\"\"\n", 1, kBackslash},
    {"QuoteAfterAHeader", "[a] '" E "'\n", 1, "expected the end of the line"},
    {"MultiLineKey", "\"\"\"" E "\"\"\" = 1\n", 1, "expected '=' or '.' after a key"},
    {"SixthQuoteAfterAMultiLineString", "a = \"\"\"x\"\"\"\"\"\"" E "\"\n", 1, "expected the end of the line"},
    {"StringOpenAtTheLineEnd", "a = \"x\nb = \"" E "\"\n", 1, kUnclosed},
    {"BackslashAtTheLineEnd", "a = \"x\\\nb = \"" E "\"\n", 1, kUnclosed},
    {"UnterminatedMultiLine", "a = '''x\n" E, 1, "a multi-line string without its end"},
    {"LineBreakInAnInlineTable", "a = { b = 1\nc = \"" E "\" }\n", 1, "expected ',' or '}' after a value in an inline table"},
    {"CommentWhereAValueBelongs", "a = # " E "\n", 1, "expected a value"},
    {"NoValueOnTheLine", "a =\n'" E "'\n", 1, "expected a value"},
    {"KeyWithoutEquals", "a 'b' = '" E "'\n", 1, "expected '=' or '.' after a key"},
    {"SpacedArrayHeader", "[[a] ]\nb = \"" E "\"\n", 1, "expected ']]' or '.' after a table name"},
    {"TrailingCommaInAnInlineTable", "a = { b = 1, }\nc = \"" E "\"\n", 1, "expected a key"},
    {"ValueAtTheLineStart", "\"x\"\n'" E "' = 1\n", 1, "expected '=' or '.' after a key"},
};

TEST(TomlGuardNesting, ArraysAndInlineTablesNest255Deep) {
  const auto nested = [](size_t depth) {
    std::string open, close;
    for (size_t i = 0; i < depth; ++i) open += i % 2 ? "{a = " : "[", close.insert(0, i % 2 ? "}" : "]");
    return "a = " + open + "1" + close + "\n";
  };
  EXPECT_EQ(checkTomlText(nested(255)).line, 0u);
  EXPECT_STREQ(checkTomlText(nested(256)).what, "arrays and inline tables nested more than 255 deep");
}

INSTANTIATE_TEST_SUITE_P(Cases, TomlGuard, testing::ValuesIn(kGuardCases),
                         [](const testing::TestParamInfo<GuardCase>& param) { return std::string(param.param.name); });

#undef E

}  // namespace
}  // namespace qrv::tomlread::test
