// The searches of automatic switching over the stored profiles: the next candidate,
// the network-name check, the off-profile test and the wired match.

#include "profiles/profile_key.h"
#include "profiles/profile_store.h"

namespace qrv::profiles {

using namespace qrv::platform;
using netconfig::AdapterEntry;

namespace {

// The search compares with a strict less-than, so this starting value is also the upper bound: a
// profile whose Order is 0x7FFFFFFF never wins.
constexpr int32_t kNoCandidateYet = 0x7FFFFFFF;

// Whether the key is one the candidate search takes, reading in the search's order;
// `order` receives its Order.
bool isCandidate(const OpenKey& key, const AdapterEntry& a, int32_t threshold, int32_t& order) {
  if (!key.isCurrentLayout()) return false;
  const auto nic = key.dword(value::kWireless);
  // Only the low byte decides: 0x101 counts as wireless, 0x100 does not.
  if (!nic || (*nic & 0xFF) == 0) return false;
  const auto construct = key.dword(value::kConstructAdhoc);
  if (!construct || (*construct & 0xFF) == 1) return false;
  const auto band = key.dword(value::kBand);
  if (!band || !bandSupported(*band, a.supportedBands)) return false;
  const auto stored = key.dword(value::kOrder);
  if (!stored) return false;
  order = static_cast<int32_t>(*stored);
  // The comparison is signed and excludes the threshold itself: with threshold 3, Order 3 is
  // refused and 4 goes on. The separate test for -1 matters only for a threshold below -1.
  if (order == -1 || order <= threshold) return false;
  const auto autoSwitch = key.dword(value::kSwitch);
  return autoSwitch && *autoSwitch != 0;
}

// A wired profile's values as the wired match reads them.
struct WiredValues {
  uint32_t order = kOrderAfterAll;
  uint32_t dhcpIp = 0;
  uint32_t ip = 0;
  uint32_t dhcpDns = 1;
  uint32_t gateway = 0;
  uint32_t subnet = 0;
  uint32_t dns1 = 0;
};

bool readWired(const OpenKey& key, WiredValues& v) {
  if (!key.isCurrentLayout()) return false;
  const auto nic = key.dword(value::kWireless);
  if (!nic || *nic == 1) return false;
  // A missing Order does not rule a wired profile out; it only ranks it late. Missing DHCPIP or Ip
  // does rule it out, because the address comparison rests on them.
  v.order = key.dword(value::kOrder).value_or(kOrderAfterAll);
  const auto dhcpIp = key.dword(value::kDhcpIp);
  const auto ip = key.dword(value::kIp);
  if (!dhcpIp || !ip) return false;
  v.dhcpIp = *dhcpIp;
  v.ip = *ip;
  v.dhcpDns = key.dword(value::kDhcpDns).value_or(1);
  v.gateway = key.dword(value::kGateway).value_or(0);
  v.subnet = key.dword(value::kSubnet).value_or(0);
  v.dns1 = key.dword(value::kDns1).value_or(0);
  return true;
}

bool wiredMatches(const WiredValues& v, const AdapterEntry& a) {
  // When the adapter uses DHCP, the profile's stored Ip, Subnet and Gateway are ignored, so
  // leftover static values do no harm. DNS is judged separately, and only the first server is
  // compared.
  const bool address = a.dhcp != 0 ? v.dhcpIp != 0
                                   : v.dhcpIp == 0 && v.ip == a.configuredIp && v.subnet == a.subnetMask &&
                                         v.gateway == a.gateway;
  const bool dns = a.dnsAuto != 0 ? (v.dhcpDns & 0xFF) != 0 : (v.dhcpDns & 0xFF) == 0 && v.dns1 == a.dnsServer;
  return address && dns;
}

}  // namespace

bool ProfileStore::findSwitchCandidate(const AdapterEntry& a, std::string& out, int32_t threshold) const {
  if (manualMode()) return false;
  const OpenKey root(ports_.registry, {}, KEY_READ);
  if (!root.isOpen()) return false;
  int32_t bestOrder = kNoCandidateYet;
  bool found = false;
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const OpenKey key(ports_.registry, name, KEY_READ);
    int32_t order = 0;
    // isCandidate must run before the comparison because it fills `order`. With threshold 1 and
    // Orders 4, 2, 2 in enumeration order, 4 is taken, the first 2 replaces it and the second 2
    // does not.
    if (key.isOpen() && isCandidate(key, a, threshold, order) && order < bestOrder) {
      bestOrder = order;
      out = name;
      found = true;
    }
    return true;
  });
  return found;
}

bool ProfileStore::ssidMatches(std::string_view ssid, std::string_view profile) const {
  const OpenKey key(ports_.registry, profile, KEY_READ);
  const std::optional<std::string> stored = key.text(value::kSsid, 32);
  return !stored || *stored == ssid;
}

bool ProfileStore::isOffProfile(const AdapterEntry& a) const {
  std::string profile;
  if (a.builtIn == 0) {
    profile = a.profileName.get();
  } else if (!markers_.readActive(profile)) {
    if (manualMode()) {
      profile = a.profileName.get();
    } else {
      // The result can be ignored: `profile` is written only on a hit, so a failed search leaves
      // it empty and the test below reports the adapter as off its profile.
      findSwitchCandidate(a, profile, -1);
    }
  }
  if (profile.empty()) return true;
  return !ssidMatches(a.ssid.get(), profile);
}

void ProfileStore::matchWiredProfile(AdapterEntry& a) const {
  if (a.connected == 0) return;
  // Clearing comes before the root key is opened, so a failure there leaves no name from an
  // earlier match behind.
  a.profileName.clear();
  a.statusText.clear();
  const OpenKey root(ports_.registry, {}, KEY_READ);
  if (!root.isOpen()) return;
  uint32_t bestOrder = kUnordered;
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const OpenKey key(ports_.registry, name, KEY_READ);
    WiredValues v;
    // Equal orders pass this test and replace the earlier match: for matching profiles with Orders
    // 5, 7, 5 the third wins. The comparison is unsigned, so a stored -1 ranks behind every
    // ordered profile yet can still match.
    if (!key.isOpen() || !readWired(key, v) || !wiredMatches(v, a) || v.order > bestOrder) return true;
    bestOrder = v.order;
    a.profileName = name;
    a.statusText = ports_.messageText ? ports_.messageText(message::kInUse) : std::string();
    return true;
  });
}

bool ProfileStore::wiredProfileMatches(const ListValues& v, const AdapterEntry& a) {
  // `order` keeps its default because wiredMatches does not look at it. Whether the adapter is
  // connected is not tested here, so the caller has to know that.
  WiredValues w;
  w.dhcpIp = v.dhcpIp;
  w.ip = v.ip;
  w.dhcpDns = v.dhcpDns;
  w.gateway = v.gateway;
  w.subnet = v.subnet;
  w.dns1 = v.dns1;
  return wiredMatches(w, a);
}

}  // namespace qrv::profiles
