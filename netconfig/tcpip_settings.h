#pragma once
// The TCP/IP part of a profile: what the TCP/IP configuration puts onto an adapter and
// what a profile stores of it. Addresses in their registry form (platform/ipv4_dword.h).

#include <cstdint>
#include <string>

namespace qrv::netconfig {

struct TcpipSettings {
  uint32_t adapterIndex = 0;  ///< IP helper interface index; set when a new profile is prefilled, never stored
  uint32_t dhcpIp = 0;
  uint32_t dhcpDns = 0;
  uint32_t ip = 0;
  uint32_t subnet = 0;
  uint32_t gateway = 0;
  uint32_t dns1 = 0;
  uint32_t dns2 = 0;
  std::string printer;        ///< at most 511 bytes; empty = leave the default printer alone
};

}  // namespace qrv::netconfig
