/*
 * Converts network profiles between a TOML text and the records the program stores. Reading checks
 * the size, then the raw text, then the syntax, and stops at the first of these that fails; after
 * that each field is read into a record and its problems are collected, to be returned in line
 * order. Writing uses the same key names and value tables, so a change to one direction needs the
 * matching change in the other. Within a profile the order of reading matters, because the address
 * rules depend on the wireless settings.
 */
#include "app/profile_file.h"

#include "app/command_line.h"
#include "platform/ipv4_dword.h"
#include "profiles/profile_checks.h"
#include "profiles/registry_layout.h"
#include "tomlread/toml_fields.h"
#include "tomlread/toml_guard.h"

#include <toml++/toml.h>

#include <algorithm>

namespace qrv::app {

namespace {

using profiles::kOrderAfterAll;
using Names = std::vector<std::pair<const char*, uint32_t>>;

// These tables serve both directions: the reader turns a name into its number, and choiceText
// turns the number back into the name.
const Names kKinds{{"wired", 0}, {"wireless", 1}};
const Names kModes{{"infrastructure", 0}, {"adhoc", 1}};
const Names kBands{{"b", profiles::kBandB}, {"a", profiles::kBandA}, {"g", profiles::kBandG}};
const Names kAuth{{"open", 0}, {"shared", 1}, {"wpa", 3}, {"wpa-psk", 4}, {"wpa-none", 5}};
const Names kEncryption{{"none", 0}, {"wep", 1}, {"tkip", 2}};
// Neither wired nor wireless. While kind keeps this value, readProfile skips both the wireless
// fields and the refusal of wireless keys, so a bad kind does not bring a row of follow-on
// problems.
constexpr uint32_t kNoKind = 2;

// Keys that a wired profile is refused with a message of its own. A key added to readWireless or
// readKey belongs here too.
const char* const kWirelessOnly[] = {"ssid",    "mode", "construct_adhoc", "band",      "channel", "privacy",
                                     "auth", "encryption", "key_index",   "key", "switch"};
// The order is shared with fields in readTcpip and values in writeAddresses, which are indexed in
// step with it; writeAddresses also relies on the first three being address, mask and gateway and
// the fourth the first DNS server.
const char* const kAddressKeys[] = {"ip", "subnet", "gateway", "dns1", "dns2"};

std::string nameProblemText(profiles::NameProblem p) {
  switch (p) {
    case profiles::NameProblem::empty: return "a profile name cannot be empty";
    case profiles::NameProblem::tooLong: return "a profile name is at most 30 bytes";
    case profiles::NameProblem::backslash: return "a profile name cannot contain a backslash (\\)";
    case profiles::NameProblem::onlySpaces: return "a profile name cannot be only spaces";
    case profiles::NameProblem::none: break;
  }
  return {};
}

bool hasControlCharacter(std::string_view text) {
  // Without the cast a signed char would make UTF-8 bytes such as 0xC3 negative, so they would
  // count as below 0x20 and accented names would be refused.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void readName(tomlread::TomlFields& f, FileProfile& p) {
  f.require("name");
  std::string name;
  // The wide limit of 4096 leaves the real length rule to nameProblem, which has its own message.
  // An absent name ends here, since require has already dealt with it.
  if (!f.text("name", name, 4096) || !f.has("name")) return;
  if (const profiles::NameProblem problem = profiles::nameProblem(name); problem != profiles::NameProblem::none) {
    f.fail("name", nameProblemText(problem));
  } else if (hasControlCharacter(name)) {
    f.fail("name", "a profile name cannot hold control characters");
  }
  // A name with a problem is stored too, so readProfiles can still compare it with the other names
  // in the file.
  p.record.name = name;
}

void readChannel(tomlread::TomlFields& f, uint32_t band, netconfig::AdapterEntry& w) {
  const std::span<const uint32_t> channels = profiles::channelsOfBand(band);
  // The default depends on the band: the first listed channel for 802.11a, otherwise 11.
  uint32_t channel = band == profiles::kBandA ? channels.front() : 11;
  f.u32("channel", channel, 0, 0xFFFF);
  // The range given to u32 is only a coarse limit; the band's list decides. Channel 15 on band g
  // passes the first and fails here.
  if (std::find(channels.begin(), channels.end(), channel) == channels.end()) {
    f.fail("channel", band == profiles::kBandA ? "802.11a uses the channels 36 to 64 and 149 to 161, in steps of 4"
                                               : "802.11b and 802.11g use the channels 1 to 14");
  }
  // The record holds a frequency, not a channel number; writeProfile gets the channel back through
  // channelOf.
  w.frequencyKHz = profiles::frequencyOf(channel, band);
}

void readKey(tomlread::TomlFields& f, FileProfile& p) {
  netconfig::AdapterEntry& w = p.record.wireless;
  uint32_t privacy = 0, auth = 0, encryption = 0, keyIndex = 0;
  bool on = false;
  f.boolean("privacy", on);
  privacy = on ? 1 : 0;
  f.choice("auth", kAuth, auth);
  f.choice("encryption", kEncryption, encryption);
  f.u32("key_index", keyIndex, 0, profiles::kLastKeyIndex);
  std::string key;
  // Keeps an absent key apart from an empty one, which keyData alone could not show.
  p.hasKey = f.has("key");
  // The key is judged only when the four settings read above call for an entered key, so they must
  // be read first. Otherwise the text is kept with no check but its length.
  if (f.text("key", key, profiles::kMaxKeyBytes) && p.hasKey &&
      profiles::keyIsEntered(privacy, auth, encryption, keyIndex) && !profiles::keyIsGood(key, encryption)) {
    f.fail("key", "a WEP key is 5 or 13 characters, or 10 or 26 hexadecimal digits; another key is not empty");
  }
  w.privacy = privacy;
  w.authMode = auth;
  w.encryption = encryption;
  w.keyIndex = keyIndex;
  w.keyData = key;
}

void readWireless(tomlread::TomlFields& f, FileProfile& p) {
  netconfig::AdapterEntry& w = p.record.wireless;
  f.require("ssid");
  std::string ssid;
  // The has test keeps a missing ssid, already covered by require, from also being reported as
  // empty.
  if (f.text("ssid", ssid, profiles::kMaxSsidBytes) && f.has("ssid") && ssid.empty()) {
    f.fail("ssid", "a network name is 1 to 32 bytes");
  }
  w.ssid = ssid;
  uint32_t mode = 0, band = profiles::kBandG;
  bool builds = false, autoSwitch = false;
  f.choice("mode", kModes, mode);
  f.boolean("construct_adhoc", builds);
  // Mode 0 is infrastructure, which is also the default, so construct_adhoc = true without a mode
  // line is reported too.
  if (builds && mode == 0) f.fail("construct_adhoc", "a profile that builds its own ad hoc network has mode \"adhoc\"");
  f.choice("band", kBands, band);
  // The band has to be read by now, as it selects both the default channel and the list of
  // permitted ones.
  readChannel(f, band, w);
  readKey(f, p);
  f.boolean("switch", autoSwitch);
  w.adHoc = mode;
  w.constructAdhoc = builds ? 1 : 0;
  w.networkType = band;
  p.record.autoSwitch = autoSwitch ? 1 : 0;
}

void readTcpip(tomlread::TomlFields& f, FileProfile& p) {
  profiles::TcpipSettings& t = p.record.tcpip;
  bool dhcp = true;
  f.boolean("dhcp", dhcp);
  // dhcp_dns follows dhcp unless the file gives it. With dhcp = false alone both are false, so ip,
  // gateway and dns1 are all needed.
  bool dhcpDns = dhcp;
  f.boolean("dhcp_dns", dhcpDns);
  uint32_t* const fields[] = {&t.ip, &t.subnet, &t.gateway, &t.dns1, &t.dns2};
  for (size_t i = 0; i < 5; ++i) {
    tomlread::Ip a{};
    // A field is written only when its address was read; otherwise it keeps the value the record
    // started with.
    if (f.has(kAddressKeys[i]) && f.ip(kAddressKeys[i], a)) *fields[i] = platform::ipv4ToDword(a);
  }
  // An address that is there but bad is reported as such, not also as missing.
  profiles::Addressing addressing;
  addressing.dhcpIp = dhcp;
  addressing.dhcpDns = dhcpDns;
  addressing.ipGiven = f.has("ip");
  addressing.gatewayGiven = f.has("gateway");
  addressing.dns1Given = f.has("dns1");
  // Uses what readWireless stored, so that must run before this function.
  addressing.buildsAdhoc = p.record.wireless.wireless == 1 && p.record.wireless.constructAdhoc == 1;
  switch (profiles::tcpipProblem(addressing)) {
    case profiles::TcpipProblem::noAddress:
      // One problem covers both addresses, so the message goes to the one that is missing: with ip
      // given it is reported on gateway, otherwise on ip.
      f.fail(addressing.ipGiven ? "gateway" : "ip", "a fixed address (dhcp = false) needs ip and gateway");
      break;
    case profiles::TcpipProblem::dhcpInAdhoc:
      f.fail("dhcp", "a profile that builds its own ad hoc network has no DHCP server: give a fixed address");
      break;
    case profiles::TcpipProblem::dnsWithoutDhcp:
      f.fail("dhcp_dns", "DNS servers come by DHCP only when the address does");
      break;
    case profiles::TcpipProblem::noDns: f.fail("dns1", "fixed DNS servers (dhcp_dns = false) need dns1"); break;
    case profiles::TcpipProblem::none: break;
  }
  f.text("printer", t.printer, profiles::kMaxPrinterBytes);
  t.dhcpIp = dhcp ? 1 : 0;
  t.dhcpDns = dhcpDns ? 1 : 0;
}

void readProfile(tomlread::TomlFields& f, FileProfile& p) {
  readName(f, p);
  f.require("kind");
  uint32_t kind = kNoKind;
  f.choice("kind", kKinds, kind);
  // Anything but wireless is recorded as 0, including a kind that could not be read.
  p.record.wireless.wireless = kind == 1 ? 1 : 0;
  if (kind == 1) {
    readWireless(f, p);
  } else if (kind == 0) {
    for (const char* key : kWirelessOnly) {
      if (f.has(key)) f.refuse(key, "only a wireless profile has it");
    }
  }
  readTcpip(f, p);
  // The default lies one above the largest order a file may give, so a profile without an order
  // line stays distinct from every numbered one.
  uint32_t order = kOrderAfterAll;
  f.u32("order", order, 0, kOrderAfterAll - 1);
  // A wireless profile that builds its own ad hoc network and a wired one using DHCP take no place
  // in the order. They get -1 whatever the file says, and writeProfile then leaves the order line
  // out.
  const bool unordered = kind == 1 ? p.record.wireless.constructAdhoc == 1 : p.record.tcpip.dhcpIp == 1;
  p.record.order = unordered ? -1 : static_cast<int32_t>(order);
}

// The key a line of TOML text names: before its '=', or inside its table header.
std::string keyOnLine(std::string_view text, uint32_t line) {
  size_t at = 0;
  for (uint32_t n = 1; n < line && at != std::string_view::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos || at >= text.size()) return {};
  // On a last line without a newline, find returns npos; the length is then larger than what
  // remains, and substr cuts it to the end of the text.
  std::string_view l = text.substr(at, text.find('\n', at) - at);
  auto trim = [](std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    const size_t e = s.find_last_not_of(" \t\r");
    return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
  };
  l = trim(l);
  if (!l.empty() && l.front() == '[') {
    // Skips one bracket or two, so both [profiles] and [[profiles]] give "profiles".
    const size_t open = l.find_first_not_of('[');
    if (open == std::string_view::npos) return {};
    const std::string_view inner = l.substr(open);
    return std::string(trim(inner.substr(0, inner.find(']'))));
  }
  const size_t eq = l.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(trim(l.substr(0, eq)));
}

bool parseToml(std::string_view text, toml::table& root, std::vector<FileProblem>& problems) {
  if (const tomlread::TomlGuardFinding found = tomlread::checkTomlText(text); found.line != 0) {
    problems.push_back({found.line, keyOnLine(text, found.line), found.what});
    return false;
  }
  try {
    // parse reports a syntax error by throwing. It is caught here and becomes an ordinary problem
    // with its line, so the caller needs no handler for it.
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto line = static_cast<uint32_t>(e.source().begin.line);
    problems.push_back({line, keyOnLine(text, line), "not TOML: " + std::string(e.description())});
    return false;
  }
  return true;
}

// A wrong format does not stop the reading: the number is recorded as a problem and the profiles
// are still checked.
void readFormat(tomlread::TomlFields& top) {
  if (!top.require("format")) return;
  constexpr uint32_t kUnread = 0xFFFFFFFFu;  // above the range read: a value of the wrong type
  uint32_t format = kUnread;
  top.u32("format", format, 0, 0xFFFF);
  if (format != kUnread && format != kProfileFileFormat) {
    top.fail("format", "this program reads format " + std::to_string(kProfileFileFormat) + ", the file is of format " +
                           std::to_string(format));
  }
}

void readProfiles(tomlread::TomlFields& top, const toml::table& root, ProfileFile& out) {
  const toml::array* list = root["profiles"].as_array();
  // Tested before any entry is read, so an oversized list gives one problem and no profiles.
  if (list != nullptr && list->size() > kMaxFileProfiles) {
    top.refuse("profiles", "more than " + std::to_string(kMaxFileProfiles) + " profiles");
    return;
  }
  top.tables("profiles", [&](tomlread::TomlFields& f, uint32_t index) {
    FileProfile p;
    p.line = static_cast<uint32_t>(list->get(index)->source().begin.line);
    readProfile(f, p);
    // Compares with the profiles read so far and stops at the first match. A name used three times
    // is reported twice, both times pointing to the line of its first use.
    for (const FileProfile& other : out.profiles) {
      if (!p.record.name.empty() && profiles::sameProfileName(other.record.name, p.record.name)) {
        f.fail("name", "profile \"" + p.record.name + "\" is in the file twice (first on line " +
                           std::to_string(other.line) + ")");
        break;
      }
    }
    // Profiles with problems are added as well, so later duplicates of them are noticed.
    out.profiles.push_back(std::move(p));
  });
}

// A TOML basic string, which reads back exactly whatever it holds.
std::string quoted(std::string_view text) { return jsonString(text); }

// Example: authMode 4 gives "wpa-psk" in quotes, while 2 is not in kAuth and is written as a bare
// 2.
std::string choiceText(const Names& names, uint32_t v) {
  for (const auto& [name, value] : names) {
    if (value == v) return quoted(name);
  }
  return std::to_string(v);  // a stored value no file names: the reader refuses it
}

std::string boolText(uint32_t v) { return v != 0 ? "true" : "false"; }

void writeAddresses(const profiles::TcpipSettings& t, std::string& out) {
  out += "dhcp = " + boolText(t.dhcpIp) + "\ndhcp_dns = " + boolText(t.dhcpDns) + "\n";
  const uint32_t values[] = {t.ip, t.subnet, t.gateway, t.dns1, t.dns2};
  for (size_t i = 0; i < 5; ++i) {
    // A fixed address writes its address, mask and gateway, fixed DNS its first server,
    // even when they are 0.0.0.0; the rest only when set.
    const bool always = (i < 3 && t.dhcpIp == 0) || (i == 3 && t.dhcpDns == 0);
    if (always || values[i] != 0) out += std::string(kAddressKeys[i]) + " = " + quoted(platform::ipv4DwordText(values[i])) + "\n";
  }
  if (!t.printer.empty()) out += "printer = " + quoted(t.printer) + "\n";
}

void writeProfile(const FileProfile& p, std::string& out) {
  const profiles::ProfileRecord& r = p.record;
  const netconfig::AdapterEntry& w = r.wireless;
  out += "\n[[profiles]]\nname = " + quoted(r.name) + "\nkind = " + (w.wireless == 1 ? "\"wireless\"" : "\"wired\"") + "\n";
  // Skips -1 and the after-all default; the reader restores both from a missing line.
  if (r.order >= 0 && static_cast<uint32_t>(r.order) < kOrderAfterAll) out += "order = " + std::to_string(r.order) + "\n";
  if (w.wireless == 1) {
    out += "ssid = " + quoted(w.ssid.get()) + "\nmode = " + choiceText(kModes, w.adHoc) +
           "\nconstruct_adhoc = " + boolText(w.constructAdhoc) + "\nband = " + choiceText(kBands, w.networkType) +
           "\nchannel = " + std::to_string(profiles::channelOf(w.frequencyKHz)) + "\nswitch = " + boolText(r.autoSwitch) +
           "\nprivacy = " + boolText(w.privacy) + "\nauth = " + choiceText(kAuth, w.authMode) +
           "\nencryption = " + choiceText(kEncryption, w.encryption) + "\nkey_index = " + std::to_string(w.keyIndex) + "\n";
    // When hasKey is false the line is left out instead of being written empty, so the file does
    // not pass off a missing key as an empty one.
    if (p.hasKey) out += "key = " + quoted(w.keyData.get()) + "\n";
  }
  writeAddresses(r.tcpip, out);
}

void writeNames(const char* key, const std::vector<std::string>& names, std::string& out) {
  // The key argument may carry a comment line before the key itself, so returning here leaves out
  // that comment together with the list.
  if (names.empty()) return;
  out += std::string(key) + " = [";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + quoted(names[i]);
  out += "]\n";
}

}  // namespace

bool readProfileFile(std::string_view text, ProfileFile& out, std::vector<FileProblem>& problems) {
  // Both results start empty, so nothing from an earlier call remains even when reading fails at
  // once.
  out = ProfileFile{};
  problems.clear();
  if (text.size() > kMaxProfileFileBytes) {
    problems.push_back({0, "", "longer than " + std::to_string(kMaxProfileFileBytes) + " bytes"});
    return false;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  toml::table root;
  if (!parseToml(text, root, problems)) return false;
  tomlread::ParseErrors errors;
  errors.every = true;
  tomlread::TomlFields top(root, "", errors);
  readFormat(top);
  top.textList("previous_layout", out.previousLayout);
  top.textList("damaged", out.damaged);
  readProfiles(top, root, out);
  // Comes after every known key has been asked for; a new top-level key has to be read above this
  // line.
  top.finish();
  for (const tomlread::ParseErrors::Problem& p : errors.all) problems.push_back({p.line, p.path, p.what});
  // Problems arrive in the order the fields are read, not the order of the file. The stable sort
  // puts them in line order and keeps the reading order for those on one line.
  std::stable_sort(problems.begin(), problems.end(), [](const FileProblem& a, const FileProblem& b) { return a.line < b.line; });
  // On false, out may still hold the profiles read so far, including faulty ones, so the result
  // must be checked before they are used.
  return problems.empty();
}

std::string writeProfileFile(const ProfileFile& file) {
  std::string out =
      "# Quorvane profiles, written by `quorvane export`; `quorvane import FILE` reads them.\n"
      "format = " + std::to_string(kProfileFileFormat) + "\n";
  // Both lists must precede the profiles: in TOML a key after a [[profiles]] header belongs to
  // that table, not to the top level.
  writeNames("# Left out: profiles of the previous layout (the program converts them first).\nprevious_layout",
             file.previousLayout, out);
  writeNames("# Left out: profiles whose stored values cannot be read or are not a profile's.\ndamaged", file.damaged,
             out);
  for (const FileProfile& p : file.profiles) writeProfile(p, out);
  return out;
}

std::string problemLine(std::string_view fileName, const FileProblem& problem) {
  std::string line = std::string(fileName) + ":" + std::to_string(problem.line) + ": ";
  if (!problem.key.empty()) line += "key '" + problem.key + "': ";
  return line + problem.what;
}

}  // namespace qrv::app
