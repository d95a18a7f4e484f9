/*
 * Turns an argument vector into a ParsedCommand by narrowing it step by step: the program name
 * picks a branch, the branch checks the argument count and the fixed words, and what is left fills
 * the fields. The struct travels by value down this chain, so what was filled before a failure,
 * such as the program and the connection name, is still there in an Invalid result. Fixed words
 * match in any case, while connection and service names keep the caller's spelling.
 */
#include "sim/command_parser.h"

#include "platform/ip_helper.h"
#include "sim/wire.h"

namespace qrv::sim {

namespace {

using Kind = ParsedCommand::Kind;

// Changes ASCII letters only; other bytes, such as those of a UTF-8 name, pass through whatever
// the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "C:\WINDOWS\system32\netsh.exe" -> "netsh".
std::string programName(std::string_view arg0) {
  std::string name = lower(arg0);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The size test leaves a bare ".exe" as it is instead of making the name empty.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

ParsedCommand invalid(ParsedCommand c, std::string problem) {
  c.kind = Kind::Invalid;
  c.problem = std::move(problem);
  return c;
}

// On failure `out` keeps its old value.
bool ip(const std::string& text, Ip& out) {
  auto v = platform::ipv4FromText(text);
  if (v) out = *v;
  return v.has_value();
}

ParsedCommand parseNetshAddress(ParsedCommand c, const std::vector<std::string>& rest) {
  if (rest.size() == 2 && lower(rest[1]) == "source=dhcp") {
    c.kind = Kind::AddressDhcp;
    return c;
  }
  // The counts include the connection name in rest[0]: four are name, static, address and mask,
  // six add gateway and metric.
  if ((rest.size() == 4 || rest.size() == 6) && lower(rest[1]) == "static") {
    if (!ip(rest[2], c.address.address) || !ip(rest[3], c.address.mask)) return invalid(c, "bad address or mask");
    if (rest.size() == 6 && !ip(rest[4], c.address.gateway)) return invalid(c, "bad gateway");
    c.kind = Kind::AddressStatic;
    return c;
  }
  return invalid(c, "expected source=dhcp or static ADDRESS MASK [GATEWAY METRIC]");
}

ParsedCommand parseNetshDns(ParsedCommand c, const std::vector<std::string>& rest) {
  if (rest.size() == 2 && lower(rest[1]) == "source=dhcp") {
    c.kind = Kind::DnsDhcp;
    return c;
  }
  if ((rest.size() == 3 || (rest.size() == 4 && lower(rest[3]) == "primary")) && lower(rest[1]) == "static") {
    if (!ip(rest[2], c.dns)) return invalid(c, "bad DNS server");
    c.kind = Kind::DnsStatic;
    return c;
  }
  return invalid(c, "expected source=dhcp or static SERVER [primary]");
}

ParsedCommand parseNetsh(ParsedCommand c, const std::vector<std::string>& argv) {
  // At least six arguments means argv[5], the connection name, exists. `netsh interface ip set
  // address LAN source=dhcp` has seven and leaves rest = {LAN, source=dhcp}.
  if (argv.size() < 6 || lower(argv[1]) != "interface" || lower(argv[2]) != "ip" || lower(argv[3]) != "set") {
    return invalid(c, "expected interface ip set address|dns NAME ...");
  }
  const std::vector<std::string> rest(argv.begin() + 5, argv.end());
  c.interfaceName = rest[0];
  const std::string what = lower(argv[4]);
  if (what == "address") return parseNetshAddress(c, rest);
  if (what == "dns") return parseNetshDns(c, rest);
  return invalid(c, "expected address or dns");
}

}  // namespace

ParsedCommand parseCommand(const std::vector<std::string>& argv) {
  ParsedCommand c;
  if (argv.empty()) return c;
  const std::string program = programName(argv[0]);
  // Returns before `program` is filled, which keeps it empty for Kind::Unknown.
  if (program != "netsh" && program != "ipconfig" && program != "net") return c;
  c.program = program;
  if (program == "netsh") return parseNetsh(c, argv);
  if (program == "ipconfig") {
    if ((argv.size() != 2 && argv.size() != 3) || lower(argv[1]) != "/release") return invalid(c, "expected /release [NAME]");
    if (argv.size() == 3) c.interfaceName = argv[2];
    c.kind = Kind::Release;
    return c;
  }
  if (argv.size() != 3 || (lower(argv[1]) != "stop" && lower(argv[1]) != "start")) {
    return invalid(c, "expected stop|start SERVICE");
  }
  c.kind = lower(argv[1]) == "stop" ? Kind::NetStop : Kind::NetStart;
  c.service = argv[2];
  return c;
}

}  // namespace qrv::sim
