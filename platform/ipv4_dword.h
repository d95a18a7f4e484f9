#pragma once
// The one encoding of an IPv4 address wherever the program stores or shows one: a
// REG_DWORD whose four bytes, in storage order, are the octets of the dotted form in
// order (the system's network-order address as it lies in memory). 192.168.0.1 is the
// bytes C0 A8 00 01, the number 0x0100A8C0. As text it is "%d.%d.%d.%d" octet by octet.

#include "platform/ip_helper.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::platform {

/// The stored number of an address.
inline uint32_t ipv4ToDword(const Ipv4& a) {
  return static_cast<uint32_t>(a[0]) | static_cast<uint32_t>(a[1]) << 8 | static_cast<uint32_t>(a[2]) << 16 |
         static_cast<uint32_t>(a[3]) << 24;
}

/// The octets of a stored number.
inline Ipv4 ipv4FromDword(uint32_t v) {
  return Ipv4{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
              static_cast<uint8_t>(v >> 24)};
}

/// "%d.%d.%d.%d" of a stored number.
inline std::string ipv4DwordText(uint32_t v) {
  const Ipv4 a = ipv4FromDword(v);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  return text;
}

/// The stored number of a strict dotted text, or none.
inline std::optional<uint32_t> ipv4DwordFromText(std::string_view text) {
  const std::optional<Ipv4> a = ipv4FromText(text);
  if (!a) return std::nullopt;
  return ipv4ToDword(*a);
}

}  // namespace qrv::platform
