#pragma once
// Texts in the driver's replies: UTF-16LE strings, NUL-terminated or ending with their
// field, turned into the program's UTF-8. The bytes come from the driver, so nothing
// here trusts them: a reading never passes the span it is given, an odd trailing byte
// is ignored and a lone surrogate becomes U+FFFD.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qrv::driver {

/// The UTF-8 form of the UTF-16LE text at the start of `bytes`, up to its first NUL unit
/// or the end of `bytes`, at most `maxUnits` units.
std::string utf8FromUtf16le(std::span<const uint8_t> bytes, size_t maxUnits = SIZE_MAX);

/// The text at byte `offset` of `reply`; none when the offset lies outside the reply or
/// the text has no terminating NUL inside it.
std::optional<std::string> terminatedUtf16leAt(std::span<const uint8_t> reply, size_t offset);

}  // namespace qrv::driver
