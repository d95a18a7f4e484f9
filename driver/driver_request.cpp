#include "driver/driver_request.h"

#include <algorithm>

namespace qrv::driver {

bool DriverRequest::toUtf16le(std::string_view utf8, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else return false;
    if (i + len > utf8.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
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
