// Any bytes as the argument vector of a system command (arguments split at NUL bytes).
// The reading is total: an unknown program names none, a refusal says why, and what a
// command was read as matches its arguments (addresses as the dotted texts given,
// names and services exactly as given).

#include "platform/ip_helper.h"
#include "sim/command_parser.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qrv::sim::ParsedCommand;
using Kind = ParsedCommand::Kind;

// Folds ASCII letters only, whatever the locale, and works on a copy, so the argument itself keeps
// its case for the exact comparisons.
std::string lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}

// A text that does not parse as an address counts as a mismatch, so a command accepted with a bad
// address aborts.
bool sameIp(const std::string& text, const qrv::sim::Ip& ip) {
  const auto v = qrv::platform::ipv4FromText(text);
  return v && *v == ip;
}

// The length test comes first because everything below reads up to a[6]. Keywords are compared
// without case, the interface name in a[5] byte for byte.
void checkNetsh(const ParsedCommand& c, const std::vector<std::string>& a) {
  if (a.size() < 7 || lower(a[1]) != "interface" || lower(a[2]) != "ip" || lower(a[3]) != "set") std::abort();
  if (c.interfaceName != a[5]) std::abort();
  const std::string what = lower(a[4]);
  switch (c.kind) {
    case Kind::AddressDhcp:
      if (what != "address" || a.size() != 7 || lower(a[6]) != "source=dhcp") std::abort();
      break;
    case Kind::AddressStatic:
      if (what != "address" || (a.size() != 9 && a.size() != 11) || lower(a[6]) != "static") std::abort();
      if (!sameIp(a[7], c.address.address) || !sameIp(a[8], c.address.mask)) std::abort();
      // Nine arguments carry no gateway, so the field must still hold its default; with eleven it
      // must equal a[9].
      if (a.size() == 11 ? !sameIp(a[9], c.address.gateway) : c.address.gateway != qrv::sim::Ip{}) std::abort();
      break;
    case Kind::DnsDhcp:
      if (what != "dns" || a.size() != 7 || lower(a[6]) != "source=dhcp") std::abort();
      break;
    case Kind::DnsStatic:
      if (what != "dns" || (a.size() != 8 && a.size() != 9) || lower(a[6]) != "static") std::abort();
      if (!sameIp(a[7], c.dns) || (a.size() == 9 && lower(a[8]) != "primary")) std::abort();
      break;
    default:
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> argv;
  if (size > 0) {
    argv.emplace_back();
    for (size_t i = 0; i < size; ++i) {
      // Each NUL opens a new argument, even an empty one: "net\0stop\0" gives "net", "stop" and
      // "". Empty input leaves the vector empty.
      if (data[i] == 0) argv.emplace_back();
      else argv.back().push_back(static_cast<char>(data[i]));
    }
  }
  const ParsedCommand c = qrv::sim::parseCommand(argv);
  // Both tests are equivalences: a missing program or problem text fails just as a surplus one
  // does.
  if ((c.kind == Kind::Unknown) != c.program.empty()) std::abort();
  if ((c.kind == Kind::Invalid) != !c.problem.empty()) std::abort();
  if (c.kind == Kind::Unknown || c.kind == Kind::Invalid) return 0;
  if (c.program == "netsh") {
    checkNetsh(c, argv);
  } else if (c.program == "ipconfig") {
    if (c.kind != Kind::Release || lower(argv[1]) != "/release") std::abort();
    if (c.interfaceName != (argv.size() == 3 ? argv[2] : std::string())) std::abort();
  } else if (c.program == "net") {
    if (argv.size() != 3 || c.service != argv[2]) std::abort();
    // Any word but "stop" must have been read as NetStart here; the next line then rejects words
    // other than "start", such as "pause".
    if (c.kind != (lower(argv[1]) == "stop" ? Kind::NetStop : Kind::NetStart)) std::abort();
    if (c.kind == Kind::NetStart && lower(argv[1]) != "start") std::abort();
  } else {
    // A program newly accepted by the parser needs its own branch above, or it aborts here.
    std::abort();
  }
  return 0;
}
