/*
 * Converts UTF-16LE bytes from driver replies to UTF-8. terminatedUtf16leAt finds the terminator
 * and hands the bytes before it to utf8FromUtf16le, which joins surrogate pairs and encodes each
 * code point through appendUtf8.
 */
#include "driver/reply_text.h"

namespace qrv::driver {
namespace {

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The caller keeps i below half the byte count, so both bytes exist.
uint16_t unitAt(std::span<const uint8_t> bytes, size_t i) {
  return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

}  // namespace

std::string utf8FromUtf16le(std::span<const uint8_t> bytes, size_t maxUnits) {
  const size_t units = std::min(bytes.size() / 2, maxUnits);
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    const uint16_t u = unitAt(bytes, i);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const uint16_t low = unitAt(bytes, i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half gives 10 bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
        // step of i skips the low half, which would otherwise be read again as a lone surrogate.
        appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::optional<std::string> terminatedUtf16leAt(std::span<const uint8_t> reply, size_t offset) {
  if (offset >= reply.size()) return std::nullopt;
  const std::span<const uint8_t> rest = reply.subspan(offset);
  // Steps by whole units from the offset, so the zero bytes in 41 00 00 01 are not taken for a
  // terminator.
  for (size_t i = 0; i + 1 < rest.size(); i += 2) {
    if (rest[i] == 0 && rest[i + 1] == 0) return utf8FromUtf16le(rest.first(i));
  }
  return std::nullopt;
}

}  // namespace qrv::driver
