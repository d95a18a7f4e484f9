// Any bytes as an adapter name and payload for the request buffer. The name's UTF-8 to
// UTF-16 conversion must agree with a strict decoder (no overlong forms, no
// surrogates, nothing past U+10FFFF, no cut characters), and a filled buffer must hold
// exactly the name, its length, the payload and zeros.

#include "driver/driver_request.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qrv::driver::DriverRequest;

// Strict UTF-8 (RFC 3629) to UTF-16; false on any malformed sequence.
bool strictUtf16(std::string_view s, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    size_t n = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) { n = 1; cp = c; }
    else if (c >= 0xC0 && c < 0xE0) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c < 0xF0) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c < 0xF8) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return false;
    if (s.size() - i < n) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: how many of the following bytes are the name; the rest is the payload.
  const size_t nameBytes = std::min<size_t>(data[0] * 2u, size - 1);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), nameBytes);
  const std::span<const uint8_t> payload(data + 1 + nameBytes, size - 1 - nameBytes);

  std::u16string got, want;
  const bool ok = DriverRequest::toUtf16le(name, got);
  if (ok != strictUtf16(name, want)) std::abort();
  if (ok && got != want) std::abort();

  std::vector<uint8_t> buffer(DriverRequest::kSize, 0xA5);
  const uint32_t dataLength = static_cast<uint32_t>(size * 2654435761u);
  const bool filled = DriverRequest::fill(buffer, name, payload, dataLength);
  if (filled != (ok && want.size() <= DriverRequest::kMaxNameChars && payload.size() <= DriverRequest::kDataBytes)) {
    std::abort();
  }
  if (!filled) return 0;
  uint8_t nameBytes16[DriverRequest::kNameBytes] = {};
  for (size_t i = 0; i < want.size(); ++i) {
    nameBytes16[2 * i] = static_cast<uint8_t>(want[i]);
    nameBytes16[2 * i + 1] = static_cast<uint8_t>(want[i] >> 8);
  }
  if (std::memcmp(buffer.data(), nameBytes16, sizeof nameBytes16) != 0) std::abort();
  if (DriverRequest::readDword(buffer, DriverRequest::kNameLengthOffset) != want.size() * 2) std::abort();
  if (DriverRequest::readDword(buffer, DriverRequest::kDataLengthOffset) != dataLength) std::abort();
  static const std::vector<uint8_t> zeros(DriverRequest::kDataBytes, 0);
  const uint8_t* area = buffer.data() + DriverRequest::kDataOffset;
  if (!payload.empty() && std::memcmp(area, payload.data(), payload.size()) != 0) std::abort();
  if (std::memcmp(area + payload.size(), zeros.data(), DriverRequest::kDataBytes - payload.size()) != 0) std::abort();
  return 0;
}
