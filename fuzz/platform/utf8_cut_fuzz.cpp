// Any bytes and a byte limit through the UTF-8 cut: the result is a prefix within the
// limit, and a well-formed text stays well-formed and loses at most the one character
// that did not fit.

#include "platform/utf8.h"

#include <cstdlib>
#include <string_view>

namespace {

// Length of the well-formed character starting at `s[i]`, or 0 (RFC 3629 table).
size_t charLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (b(1) & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return b(1) >= lo && b(1) <= hi && (b(2) & 0xC0) == 0x80 ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4) return 0;
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return b(1) >= lo && b(1) <= hi && (b(2) & 0xC0) == 0x80 && (b(3) & 0xC0) == 0x80 ? 4 : 0;
  }
  return 0;
}

bool wellFormed(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = charLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t limit = data[0] | (size_t{data[1]} << 8);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string cut = qrv::platform::cutUtf8(text, limit);
  if (cut.size() > limit) std::abort();
  if (text.substr(0, cut.size()) != cut) std::abort();
  if (text.size() <= limit && cut != text) std::abort();
  if (wellFormed(text)) {
    if (!wellFormed(cut)) std::abort();
    if (cut.size() < text.size() && cut.size() + 4 <= limit) std::abort();  // cut more than one character
  }
  return 0;
}
