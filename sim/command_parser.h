#pragma once
// Reading the argument vectors of the system commands the notebook knows: netsh
// interface ip set address|dns, ipconfig /release, net stop|start. Arguments are taken
// as given; nothing is ever split or joined again.

#include "sim/world.h"

#include <string>
#include <vector>

namespace qrv::sim {

struct ParsedCommand {
  enum class Kind { Unknown, Invalid, AddressDhcp, AddressStatic, DnsDhcp, DnsStatic, Release, NetStop, NetStart };
  Kind kind = Kind::Unknown;
  std::string program;        ///< "netsh", "ipconfig" or "net" (lower case); empty when unknown
  std::string interfaceName;  ///< connection name (empty for ipconfig /release of all)
  IpSetting address;
  Ip dns{};
  std::string service;
  std::string problem;        ///< why it is Invalid
};

/// Reads `argv`. A program the notebook does not have gives Kind::Unknown; a known
/// program with arguments it does not take gives Kind::Invalid with `problem`.
ParsedCommand parseCommand(const std::vector<std::string>& argv);

}  // namespace qrv::sim
