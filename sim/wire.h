#pragma once
// Little-endian fields and UTF-16LE texts in byte buffers, bounds-checked: a read past
// the end yields nothing, a write past the end does nothing and reports false.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::sim::wire {

inline std::optional<uint32_t> u32(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return std::nullopt;
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline bool putU32(std::span<uint8_t> b, size_t at, uint32_t v) {
  if (at > b.size() || b.size() - at < 4) return false;
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}

inline bool putU16(std::span<uint8_t> b, size_t at, uint16_t v) {
  if (at > b.size() || b.size() - at < 2) return false;
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}

inline bool putBytes(std::span<uint8_t> b, size_t at, std::span<const uint8_t> src) {
  if (at > b.size() || b.size() - at < src.size()) return false;
  if (!src.empty()) std::memcpy(b.data() + at, src.data(), src.size());
  return true;
}

inline void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

/// UTF-8 text to UTF-16 code units (characters outside the basic plane as pairs).
std::u16string utf16(std::string_view utf8);
/// UTF-16 code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8(std::u16string_view utf16);
/// The UTF-16LE bytes of a text, without a terminator.
std::vector<uint8_t> utf16Bytes(std::u16string_view text);
/// UTF-16LE bytes (an even count) to code units.
std::u16string fromUtf16Bytes(std::span<const uint8_t> bytes);
/// ASCII letters folded to upper case, for the system's case-blind names.
std::u16string upper(std::u16string_view text);
std::string upper(std::string_view text);

}  // namespace qrv::sim::wire
