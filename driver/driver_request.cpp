#include "driver/driver_request.h"

#include <algorithm>

namespace qrv::driver {

namespace {

// Decodes one UTF-8 sequence at `i` into `cp` and advances `i`; false when the bytes
// there are not well-formed UTF-8: a stray continuation byte, C0, C1 or F5..FF, a
// sequence cut short, an overlong form, a surrogate, or a value past U+10FFFF.
bool decodeOne(std::string_view s, size_t& i, uint32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  uint32_t min = 0;
  if (lead < 0x80) { cp = lead; ++i; return true; }
  if (lead >= 0xC2 && lead <= 0xDF) { cp = lead & 0x1Fu; len = 2; min = 0x80; }
  else if (lead >= 0xE0 && lead <= 0xEF) { cp = lead & 0x0Fu; len = 3; min = 0x800; }
  else if (lead >= 0xF0 && lead <= 0xF4) { cp = lead & 0x07u; len = 4; min = 0x10000; }
  else return false;
  if (s.size() - i < len) return false;
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

}  // namespace

bool DriverRequest::toUtf16le(std::string_view utf8, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    if (!decodeOne(utf8, i, cp)) {
      out.clear();
      return false;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return true;
}

bool DriverRequest::fill(std::span<uint8_t> buffer, std::string_view adapterName,
                         std::span<const uint8_t> payload, uint32_t dataLength) {
  if (buffer.size() < kSize || payload.size() > kDataBytes) return false;
  std::u16string name;
  if (!toUtf16le(adapterName, name) || name.size() > kMaxNameChars) return false;
  std::fill(buffer.begin(), buffer.begin() + kSize, uint8_t{0});
  for (size_t i = 0; i < name.size(); ++i) {
    buffer[kNameOffset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
    buffer[kNameOffset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  writeDword(buffer, kNameLengthOffset, static_cast<uint32_t>(name.size() * 2));
  writeDword(buffer, kDataLengthOffset, dataLength);
  std::copy(payload.begin(), payload.end(), buffer.begin() + kDataOffset);
  return true;
}

}  // namespace qrv::driver
