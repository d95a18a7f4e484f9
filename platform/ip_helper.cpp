/*
 * Converts IPv4 addresses between octets and dotted text, the parser taking just the strict
 * four-part form.
 */
#include "platform/ip_helper.h"

#include <charconv>

namespace qrv::platform {

std::string ipv4ToText(const Ipv4& a) {
  return std::to_string(a[0]) + '.' + std::to_string(a[1]) + '.' + std::to_string(a[2]) + '.' +
         std::to_string(a[3]);
}

std::optional<Ipv4> ipv4FromText(std::string_view text) {
  Ipv4 out{};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    size_t end = pos;
    while (end < text.size() && end - pos < 4 && text[end] >= '0' && text[end] <= '9') ++end;
    // The scan stops at four digits, so 1234 fails here by length; leading zeros pass, 001 reading
    // as decimal 1.
    if (end == pos || end - pos > 3) return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data() + pos, text.data() + end, value);
    if (value > 255) return std::nullopt;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    pos = end;
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

}  // namespace qrv::platform
