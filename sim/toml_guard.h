#pragma once
// A check of scenario text before the TOML library sees it: a character beyond ASCII,
// or a control character other than tab and line breaks, is allowed only inside
// strings and comments. The library's handling of such characters between tokens
// misbehaves (undefined behaviour and failed assertions found by fuzzing), and TOML has
// no use for them there anyway.

#include <cstdint>
#include <string_view>

namespace qrv::sim {

/// 0 when `text` passes; otherwise the 1-based line of the first offending character.
uint32_t firstNonAsciiOutsideStrings(std::string_view text);

}  // namespace qrv::sim
