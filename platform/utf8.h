#pragma once
// Text is UTF-8 throughout; where a length limit is given in characters for a narrow
// buffer it is a byte limit, and a cut never splits a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv::platform {

/// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
inline std::string cutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace qrv::platform
