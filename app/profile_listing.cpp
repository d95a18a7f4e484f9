/*
 * Gathers the stored profiles into rows and renders them as an aligned text table or a JSON
 * document. listProfiles does all the reading from the store, filtering, marking and sorting;
 * listAnswer only formats the finished rows, in the order it gets them. The small helpers turn one
 * field or one row into text.
 */
#include "app/profile_listing.h"

#include "app/command_line.h"
#include "platform/ipv4_dword.h"

#include <algorithm>
#include <cstdio>

namespace qrv::app {

namespace {

using platform::ipv4DwordText;

// The largest uint32_t, so an ascending unsigned sort puts these profiles last in their kind
// without a special case.
constexpr uint32_t kUnordered = 0xFFFFFFFFu;

std::string orderText(uint32_t order) {
  if (order == kUnordered || order == profiles::kOrderAfterAll) return "-";
  return std::to_string(order);
}

// Address and DNS are decided separately: with dhcpIp 1 and dhcpDns 0 the result is "DHCP, DNS "
// followed by the stored dns1.
std::string addressing(const profiles::ListValues& v) {
  std::string out = v.dhcpIp != 0 ? "DHCP"
                                  : ipv4DwordText(v.ip) + " mask " + ipv4DwordText(v.subnet) + " gateway " +
                                        ipv4DwordText(v.gateway);
  out += v.dhcpDns != 0 ? ", DNS automatic" : ", DNS " + ipv4DwordText(v.dns1);
  return out;
}

std::string marks(const ListedProfile& p) {
  std::string out;
  if (p.active) out += "active ";
  if (p.candidate) out += "candidate ";
  if (p.inUse) out += "in-use ";
  if (out.empty()) return "-";
  // Drops the space that follows the last mark. The empty case has to return first, because
  // pop_back on an empty string is undefined.
  out.pop_back();
  return out;
}

std::string jsonAddress(uint32_t v) { return jsonString(ipv4DwordText(v)); }

// Unlike the text column, the JSON carries the stored addresses even when DHCP is on; readers tell
// the cases apart by the two flags. Both special order values become null, as does the network of
// a wired profile.
std::string jsonProfile(const ListedProfile& p) {
  const profiles::ListValues& v = p.values;
  std::string o = "{\"name\":" + jsonString(p.name) + ",\"kind\":" + (p.wireless ? "\"wireless\"" : "\"wired\"");
  o += ",\"order\":";
  o += (p.order == kUnordered || p.order == profiles::kOrderAfterAll) ? "null" : std::to_string(p.order);
  o += std::string(",\"switching\":") + (p.autoSwitch ? "true" : "false");
  o += std::string(",\"active\":") + (p.active ? "true" : "false");
  o += std::string(",\"candidate\":") + (p.candidate ? "true" : "false");
  o += std::string(",\"inUse\":") + (p.inUse ? "true" : "false");
  o += ",\"network\":" + (p.wireless ? jsonString(v.ssid) : std::string("null"));
  o += std::string(",\"addressing\":{\"dhcp\":") + (v.dhcpIp != 0 ? "true" : "false");
  o += ",\"ip\":" + jsonAddress(v.ip) + ",\"subnet\":" + jsonAddress(v.subnet) + ",\"gateway\":" + jsonAddress(v.gateway);
  o += std::string(",\"dnsAutomatic\":") + (v.dhcpDns != 0 ? "true" : "false") + ",\"dns\":" + jsonAddress(v.dns1);
  return o + "}}";
}

}  // namespace

std::vector<ListedProfile> listProfiles(profiles::ProfileStore& store, std::optional<uint32_t> kind,
                                        const std::string& inUseName) {
  std::string active, candidate;
  store.markers().readActive(active);
  store.markers().readCandidate(candidate);
  std::vector<ListedProfile> out;
  for (const profiles::ProfileStore::StoredProfile& s : store.storedProfiles()) {
    const uint32_t k = s.wireless ? 1 : 0;
    if (kind && *kind != k) continue;
    ListedProfile p;
    // A profile whose values cannot be listed is left out; the rest still appear.
    if (store.readForList(s.name, k, p.values) != profiles::ListRead::listed) continue;
    p.name = s.name;
    p.wireless = s.wireless;
    p.order = p.values.order;
    p.autoSwitch = s.wireless && p.values.autoSwitch != 0;
    // The active and candidate markers hold bare names, so the kind is tested too; a wired profile
    // of the same name stays unmarked.
    p.active = s.wireless && s.name == active;
    p.candidate = s.wireless && s.name == candidate;
    p.inUse = !inUseName.empty() && s.name == inUseName;
    out.push_back(std::move(p));
  }
  // Equal orders keep the sequence the store returned. Wireless orders 3, 0xFFFFFFFF, 1 come out
  // as 1, 3, 0xFFFFFFFF, ahead of every wired profile.
  std::stable_sort(out.begin(), out.end(), [](const ListedProfile& a, const ListedProfile& b) {
    if (a.wireless != b.wireless) return a.wireless;
    return a.order < b.order;
  });
  return out;
}

CommandAnswer listAnswer(const std::vector<ListedProfile>& profiles, bool json) {
  std::string text;
  if (json) {
    text = "{\"version\":" + std::to_string(kJsonShapeVersion) + ",\"profiles\":[";
    for (size_t i = 0; i < profiles.size(); ++i) text += (i ? "," : "") + jsonProfile(profiles[i]);
    return CommandAnswer{0, text + "]}\n"};
  }
  // JSON has already returned, with an empty array for no profiles.
  if (profiles.empty()) return CommandAnswer{0, "no stored profiles\n"};
  char line[512];
  std::snprintf(line, sizeof line, "%-9s %-5s %-31s %-9s %-22s %-33s %s\n", "KIND", "ORDER", "NAME", "SWITCHING",
                "MARKS", "NETWORK", "ADDRESSING");
  text = line;
  for (const ListedProfile& p : profiles) {
    // Must use the header's format. The widths pad but do not cut, so a name over 31 bytes shifts
    // the rest of its row.
    std::snprintf(line, sizeof line, "%-9s %-5s %-31s %-9s %-22s %-33s %s\n", p.wireless ? "wireless" : "wired",
                  orderText(p.order).c_str(), p.name.c_str(), p.wireless ? (p.autoSwitch ? "on" : "off") : "-",
                  marks(p).c_str(), p.wireless ? p.values.ssid.c_str() : "-", addressing(p.values).c_str());
    text += line;
  }
  return CommandAnswer{0, text};
}

}  // namespace qrv::app
