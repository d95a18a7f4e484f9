#pragma once
// A check of TOML text (a scenario, a profile file) before the TOML library sees it: a character beyond ASCII,
// or a control character other than tab and line breaks, is allowed only inside
// strings and comments. The library's handling of such characters between tokens
// misbehaves (undefined behaviour and failed assertions found by fuzzing), and TOML has
// no use for them there anyway.
//
// To know where strings are, the check follows TOML's structure as a small lexer: keys,
// dotted keys, table headers, values, arrays, inline tables, the four kinds of strings
// and comments. A text whose structure is not TOML's (a quote where no string may start,
// a string without its end, a value where a key belongs, ...) is refused here with the
// line and what was expected: the library asserts on some such texts, and a misplaced
// quote would hide what follows it from this check. So the library only ever reads
// well-formed structure with nothing but ASCII between its tokens; it still checks the
// values themselves (numbers, dates, escapes, repeated keys).

#include <cstdint>
#include <string_view>

namespace qrv::tomlread {

/// What the check found: nothing (line 0), or the 1-based line and what is wrong.
struct TomlGuardFinding {
  uint32_t line = 0;
  const char* what = "";
};

/// Checks `text` (without a byte-order mark).
TomlGuardFinding checkTomlText(std::string_view text);

}  // namespace qrv::tomlread
