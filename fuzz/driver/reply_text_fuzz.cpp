// Any bytes as a driver reply holding UTF-16LE texts. The UTF-8 made of them is always
// well-formed, stops at the first NUL unit or the unit limit, turns lone surrogates into
// U+FFFD, and a text at an offset is found only with its terminating NUL inside the reply.

#include "driver/reply_text.h"
#include "sim/wire.h"

#include <cstdlib>
#include <string>

namespace {

bool wellFormed(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || s.size() - i < n) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    const uint32_t min = n == 2 ? 0x80 : n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The units up to the first NUL or the limit, converted by the notebook's own converter.
std::string reference(std::span<const uint8_t> bytes, size_t maxUnits) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size() && units.size() < maxUnits; i += 2) {
    const auto u = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (u == 0) break;
    units.push_back(u);
  }
  return qrv::sim::wire::utf8(units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t maxUnits = data[0] == 0xFF ? SIZE_MAX : data[0];
  const size_t offset = data[1];
  const std::span<const uint8_t> reply(data + 2, size - 2);

  const std::string text = qrv::driver::utf8FromUtf16le(reply, maxUnits);
  if (!wellFormed(text) || text != reference(reply, maxUnits)) std::abort();

  const auto at = qrv::driver::terminatedUtf16leAt(reply, offset);
  bool terminated = false;
  for (size_t i = offset; i + 1 < reply.size() && !terminated; i += 2) terminated = reply[i] == 0 && reply[i + 1] == 0;
  if (at.has_value() != terminated) std::abort();
  if (at && *at != reference(reply.subspan(offset), SIZE_MAX)) std::abort();
  return 0;
}
