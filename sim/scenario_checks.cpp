/*
 * Judges each part of a scenario right after it has been read, and looks up actions and named
 * entries. The section checks take the entry just appended to its list, compare it with the names
 * gathered so far and report through the TomlFields it came from, so a failure does not stop the
 * reading. This needs segments before networks, networks before adapters, and adapters before the
 * binding order and the timeline. Two tables drive the timeline checks: one for events in the
 * machine's world, one for actions on windows.
 */
#include "sim/scenario_checks.h"

#include <cctype>

namespace qrv::sim {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isGuid(std::string_view g) {
  // 38 characters are 32 digits, 4 hyphens and 2 braces. With the opening brace at 0, the groups
  // of 8, 4, 4 and 4 digits put the hyphens at 9, 14, 19 and 24.
  if (g.size() != 38 || g.front() != '{' || g.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? g[i] != '-' : hexDigit(g[i]) < 0) return false;
  }
  return true;
}

// What an action needs besides its time.
struct ActionNeeds {
  const char* name;
  bool adapter;
  bool network;
  bool segment;
};

// The flags are adapter, network and segment, in that order. A new action needs a row here or in
// kWindowActions, or checkEvent calls it unknown; needs beyond these three, as for "signal" and
// "answer", are tested in checkEvent.
constexpr ActionNeeds kActions[] = {
    {"plug", true, false, true},          {"unplug", true, false, false},
    {"add_adapter", true, false, false},  {"remove_adapter", true, false, false},
    {"network_appear", false, true, false}, {"network_vanish", false, true, false},
    {"signal", false, true, false},       {"wzc_join", true, true, false},
    {"lock", false, false, false},        {"unlock", false, false, false},
    {"console_disconnect", false, false, false}, {"console_connect", false, false, false},
    {"suspend", false, false, false},     {"resume", false, false, false},
    {"resume_critical", false, false, false}, {"resume_automatic", false, false, false},
    {"screen_saver", false, false, false}, {"answer", false, false, false},
    {"not_ready", true, false, false},    {"radio", true, false, false},
    {"binding_lock", false, false, false}, {"dhcp_server", false, false, true},
    {"screenshot", false, false, false},
};

// The window actions: which keys each needs besides `at_ms`.
struct WindowActionNeeds {
  const char* name;
  bool window;   ///< `window`, `class` or `page`
  bool control;
  bool command;
};

// The flags are window, control and command. These rows are looked up before kActions, so a name
// in both tables would be treated as a window action.
constexpr WindowActionNeeds kWindowActions[] = {
    {"click", true, true, false},   {"type", true, true, false},     {"pick", true, true, false},
    {"check", true, true, false},   {"enter", true, false, false},   {"escape", true, false, false},
    {"menu", true, false, true},    {"tray_click", false, false, false}, {"tray_menu", false, false, true},
    {"trace_controls", true, false, false},
};

const WindowActionNeeds* windowNeedsOf(std::string_view action) {
  for (const WindowActionNeeds& a : kWindowActions) {
    if (action == a.name) return &a;
  }
  return nullptr;
}

void checkWindowAction(TomlFields& f, const TimelineEvent& e, const WindowActionNeeds& needs) {
  // One of the three is enough to find the window, so this fails only when all are missing.
  if (needs.window && !e.window && e.windowClass.empty() && e.page.empty()) {
    f.fail("window", "missing: \"" + e.action + "\" needs a window, class or page");
  }
  if (needs.control) f.require("control");
  if (needs.command) f.require("command");
  if (e.action == "type") f.require("text");
  // Equal means both given or both missing, and either case leaves the choice open.
  if (e.action == "pick" && e.index.has_value() == e.item.has_value()) {
    f.fail("index", "\"pick\" needs either index or item");
  }
  // Tested for every window action; the default "left" lets events without the key pass.
  if (e.button != "left" && e.button != "double" && e.button != "right") {
    f.fail("button", "expected left, double or right");
  }
}

const ActionNeeds* needsOf(std::string_view action) {
  for (const ActionNeeds& a : kActions) {
    if (action == a.name) return &a;
  }
  return nullptr;
}

bool knownAnswer(std::string_view a) {
  for (const char* n : {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"}) {
    if (a == n) return true;
  }
  return false;
}

}  // namespace

bool hexToBytes(std::string_view hex, std::vector<uint8_t>& out) {
  // An odd count is refused before `out` is touched, while a bad digit leaves the bytes converted
  // so far. Empty text succeeds with no bytes, and "0aFF" gives 10 and 255.
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexDigit(hex[i]);
    const int lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

bool isKnownAction(std::string_view action) { return needsOf(action) != nullptr || windowNeedsOf(action) != nullptr; }

bool isWindowAction(std::string_view action) { return windowNeedsOf(action) != nullptr; }

const AdapterSetup* findAdapter(const Scenario& s, std::string_view id) {
  for (const AdapterSetup& a : s.adapters) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const NetworkSetup* findNetwork(const Scenario& s, std::string_view ssid) {
  for (const NetworkSetup& n : s.networks) {
    // Networks may share a name; the first in file order is returned.
    if (n.ssid == ssid) return &n;
  }
  return nullptr;
}

const SegmentSetup* findSegment(const Scenario& s, std::string_view name) {
  for (const SegmentSetup& g : s.segments) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

void checkSegment(TomlFields& f, const Scenario& s, ScenarioNames& names) {
  // The entry must already be in the list, since back() of an empty list is undefined. The same
  // holds for the other checks that use back().
  const SegmentSetup& g = s.segments.back();
  // insert() both records the name and tells whether it was new, so one lookup does for both.
  if (!names.segments.insert(g.name).second) f.fail("name", "segment \"" + g.name + "\" is defined twice");
}

void checkNetwork(TomlFields& f, const Scenario& s, ScenarioNames& names) {
  const NetworkSetup& n = s.networks.back();
  names.networks.insert(n.ssid);  // several access points may share a name
  // An empty segment means no LAN behind the network. Any other name must have been read already.
  if (!n.segment.empty() && names.segments.count(n.segment) == 0) {
    f.fail("segment", "no segment named \"" + n.segment + "\"");
  }
  // These are the lengths of 40-bit and 104-bit WEP keys. A network without a key has length 0 and
  // fails too.
  if (n.encryption == 0 && n.wepKey.size() != 5 && n.wepKey.size() != 13) {
    // Points the message at the key that the file really uses.
    f.fail(f.has("wep_key") ? "wep_key" : "wep_key_text", "a WEP network needs a key of 5 or 13 bytes");
  }
  const bool a = n.networkType == 2;
  // Type 2 needs channel 34 or above, the others 14 or below. The default channel 6 therefore
  // fails for band "a" unless the file gives another.
  if (a ? n.channel < 34 : n.channel > 14) f.fail("channel", "channel does not fit the band");
}

void checkAdapter(TomlFields& f, const Scenario& s, ScenarioNames& names) {
  const AdapterSetup& a = s.adapters.back();
  if (!names.adapters.insert(a.id).second) f.fail("id", "adapter \"" + a.id + "\" is defined twice");
  if (!isGuid(a.guid)) f.fail("guid", "expected a GUID in braces, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
  // One test covers two mistakes, a cable on a wireless adapter and an unknown segment; the
  // message is chosen by the first.
  if (!a.cable.empty() && (a.wireless || names.segments.count(a.cable) == 0)) {
    f.fail("cable", a.wireless ? "a wireless adapter has no cable" : "no segment named \"" + a.cable + "\"");
  }
  for (const std::string& p : a.wzcPreferred) {
    if (names.networks.count(p) == 0) f.fail("wzc_preferred", "no network named \"" + p + "\"");
  }
}

void checkBinding(TomlFields& f, const Scenario& s, const ScenarioNames& names) {
  for (const std::string& id : s.binding.order) {
    // Adapters missing from the order are no error, only unknown ids are.
    if (names.adapters.count(id) == 0) f.fail("order", "no adapter with id \"" + id + "\"");
  }
}

void checkEvent(TomlFields& f, const Scenario& s, const ScenarioNames& names) {
  const TimelineEvent& e = s.timeline.back();
  // Window actions have needs of their own and are finished here; the table below does not know
  // them.
  if (const WindowActionNeeds* window = windowNeedsOf(e.action)) {
    checkWindowAction(f, e, *window);
    return;
  }
  const ActionNeeds* needs = needsOf(e.action);
  if (needs == nullptr) {
    f.fail("action", "unknown action \"" + e.action + "\"");
    return;
  }
  // The name is looked up only if the key is present, and either failure ends in the same message.
  // The network and segment tests work alike.
  if (needs->adapter && (!f.require("adapter") || names.adapters.count(e.adapter) == 0)) {
    f.fail("adapter", "no adapter with id \"" + e.adapter + "\"");
  }
  if (needs->network && (!f.require("network") || names.networks.count(e.network) == 0)) {
    f.fail("network", "no network named \"" + e.network + "\"");
  }
  if (needs->segment && (!f.require("segment") || names.segments.count(e.segment) == 0)) {
    f.fail("segment", "no segment named \"" + e.segment + "\"");
  }
  if (e.action == "signal") f.require("rssi");
  if (e.action == "answer" && (!f.require("answer") || !knownAnswer(e.answer))) {
    f.fail("answer", "expected ok, cancel, abort, retry, ignore, yes or no");
  }
}

}  // namespace qrv::sim
