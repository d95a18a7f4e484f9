/*
 * Turns scenario text into a filled Scenario or a one-line error. The text passes a guard and the
 * TOML parser, is merged over the built-in notebook if it asks for that base, and is then read
 * section by section through TomlFields into the setup structs. An absent key leaves the value
 * that was there, so defaults are set ahead of each read. Failures in a section do not end the
 * reading; they collect in one ParseErrors that parse looks at when all sections are done. The
 * names read so far are shared between sections, which makes their order part of the logic.
 */
#include "sim/scenario_parser.h"

#include "platform/user_file.h"
#include "sim/scenario_checks.h"
#include "tomlread/toml_guard.h"
#include "tomlread/toml_fields.h"

#include <optional>
#include <string_view>
#include <utility>

namespace qrv::sim {

using tomlread::checkTomlText;
using tomlread::ParseErrors;
using tomlread::TomlFields;
using tomlread::TomlGuardFinding;

namespace {

using Names = std::vector<std::pair<const char*, uint32_t>>;

// Bits, so that several bands fit in one mask. kNetworkTypes numbers the same letters differently
// ("a" is 1 here and 2 there), so neither table can stand in for the other.
const Names kBands{{"a", 1}, {"b", 2}, {"g", 4}};
const Names kNetworkTypes{{"b", 1}, {"a", 2}, {"g", 3}};
const Names kAuth{{"open", 0}, {"shared", 1}, {"wpa", 3}, {"wpa-psk", 4}, {"wpa-none", 5}};
// The stored profiles use other numbers for the same words: "wep" is 0 here but 1 in the table of
// the seeding code. Keep the two apart when either changes.
const Names kEncryption{{"none", 1}, {"wep", 0}, {"tkip", 4}, {"aes", 6}};
const Names kKind{{"wired", 0}, {"wireless", 1}};
const Names kMode{{"infrastructure", 0}, {"adhoc", 1}};
// Stands for "unsupported" while the choice is read; readAdapter turns it into an empty optional,
// so it does not reach the Scenario as a number. It must differ from the real media in kMedium.
constexpr uint32_t kNoMedium = 0xFFFFFFFFu;
const Names kMedium{{"ethernet", 0}, {"wireless", 1}, {"1394", 7}, {"native-802.11", 9},
                    {"bluetooth", 10}, {"unsupported", kNoMedium}};
const Names kWzc{{"running", 2}, {"stopped", 1}, {"absent", 0}};

void readMachine(TomlFields& f, MachineSetup& m) {
  f.boolean("admin", m.admin);
  f.u32("locale", m.locale, 1, 0xFFFF);
  f.u32("os_major", m.osMajor, 1, 100);
  f.text("program_path", m.programPath, 511);
  f.boolean("session_notifications", m.sessionNotifications);
  f.textList("display_devices", m.displayDevices);
  f.i32("screen_width", m.screenWidth, 320, 16384);
  f.i32("screen_height", m.screenHeight, 200, 16384);
  uint32_t edge = 0;
  // Each number must equal the position of its entry, because `edge` is used as an index below:
  // "left" gives 2, and edges[2].first is "left" again. A word inserted in the middle means
  // renumbering those after it.
  const Names edges{{"bottom", 0}, {"top", 1}, {"left", 2}, {"right", 3}, {"none", 4}};
  f.choice("taskbar_edge", edges, edge);
  // Without this test an absent key would leave `edge` at 0 and overwrite the machine's own
  // default with "bottom".
  if (f.has("taskbar_edge")) m.taskbarEdge = edges[edge].first;
  f.i32("taskbar_size", m.taskbarSize, 0, 1000);
  f.boolean("taskbar_hidden", m.taskbarHidden);
  f.boolean("screen_saver", m.screenSaver);
}

void readDriver(TomlFields& f, DriverSetup& d) {
  f.boolean("installed", d.installed);
  f.boolean("started", d.started);
  f.text("version", d.version, 200);
  f.u32("start_ms", d.startMs);
}

// Combines the letters by OR: "a" and "g" give 1 | 4 = 5, and a repeated letter changes nothing.
// An unknown letter is reported and skipped while the rest are still read; an empty list gives 0.
uint32_t bandsFrom(TomlFields& f, const std::vector<std::string>& names) {
  uint32_t bits = 0;
  for (const std::string& n : names) {
    bool known = false;
    for (const auto& [name, bit] : kBands) {
      if (n == name) bits |= bit, known = true;
    }
    if (!known) f.fail("bands", "\"" + n + "\" is not one of a, b, g");
  }
  return bits;
}

void readAdapterIp(TomlFields& f, AdapterSetup& a) {
  f.boolean("dhcp", a.dhcp);
  f.ip("ip", a.ip);
  f.ip("mask", a.mask);
  f.ip("gateway", a.gateway);
  f.ipList("dns", a.dns);
}

void readAdapterFaults(TomlFields& f, AdapterSetup& a) {
  f.boolean("put_back_address", a.putBackAddress);
  f.u32("not_ready", a.notReady);
  f.u32("frame_write_error", a.frameWriteError);
  f.tables("fail_set", [&](TomlFields& t, uint32_t) {
    SetFault fault;
    if (t.require("oid")) t.u32("oid", fault.oid);
    // Counted from 1, so 0 is refused rather than taken as the first.
    t.u32("nth", fault.nth, 1);
    a.setFaults.push_back(fault);
  });
}

void readAdapter(TomlFields& f, AdapterSetup& a) {
  for (const char* key : {"id", "guid", "description", "kind"}) f.require(key);
  f.text("id", a.id, 64);
  f.text("guid", a.guid, 38);
  f.text("description", a.description, 255);
  uint32_t kind = 0;
  f.choice("kind", kKind, kind);
  a.wireless = kind == 1;
  // The default follows the kind, which therefore has to be read first: 1 for a wireless adapter,
  // 0 for a wired one. An explicit "medium" may disagree with the kind.
  uint32_t medium = a.wireless ? 1 : 0;
  f.choice("medium", kMedium, medium);
  a.medium = medium == kNoMedium ? std::nullopt : std::optional<uint32_t>(medium);
  f.text("pnp_id", a.pnpId, 67);
  f.mac("mac", a.mac);
  f.text("connection", a.connectionName, 255);
  std::vector<std::string> bands;
  f.textList("bands", bands);
  // Separates an absent key from an empty list: without "bands" the adapter keeps its default
  // mask, while `bands = []` sets it to 0.
  if (f.has("bands")) a.bands = bandsFrom(f, bands);
  f.u32List("network_types", a.networkTypes);
  f.boolean("wpa", a.wpa);
  f.boolean("present", a.present);
  f.u32("if_index", a.ifIndex, 1, 0xFFFF);
  readAdapterIp(f, a);
  f.text("cable", a.cable, 64);
  f.boolean("wzc_managed", a.wzcManaged);
  // Assigned only if the key is given, so that an adapter without it keeps the field's initial
  // state instead of receiving the 0 of the local variable.
  if (f.has("control_flags")) {
    uint32_t flags = 0;
    f.u32("control_flags", flags);
    a.controlFlags = flags;
  }
  f.textList("wzc_preferred", a.wzcPreferred);
  f.boolean("radio", a.radioOn);
  readAdapterFaults(f, a);
}

void readNetworkKey(TomlFields& f, NetworkSetup& n) {
  std::string hex;
  std::string text;
  f.text("wep_key", hex, 64);
  f.text("wep_key_text", text, 13);
  if (!hex.empty() && !hexToBytes(hex, n.wepKey)) f.fail("wep_key", "expected hexadecimal digits, two per byte");
  // Runs after the hexadecimal form, so the text wins if both are given. Its characters are the
  // key bytes: the text "12345" gives the same five bytes as the hexadecimal "3132333435".
  if (!text.empty()) n.wepKey.assign(text.begin(), text.end());
}

void readNetwork(TomlFields& f, NetworkSetup& n) {
  f.require("ssid");
  f.text("ssid", n.ssid, 32);
  f.mac("bssid", n.bssid);
  f.u32("channel", n.channel, 1, 200);
  f.choice("band", kNetworkTypes, n.networkType);
  uint32_t mode = 0;
  f.choice("mode", kMode, mode);
  n.adhoc = mode == 1;
  f.choice("auth", kAuth, n.auth);
  f.choice("encryption", kEncryption, n.encryption);
  readNetworkKey(f, n);
  f.i32("rssi", n.rssi, -120, 0);
  f.i32("drift", n.drift, 0, 40);
  f.u32("beacon", n.beaconPeriod, 1, 10000);
  f.boolean("in_range", n.inRange);
  f.text("segment", n.segment, 64);
}

void readSegment(TomlFields& f, SegmentSetup& s) {
  f.require("name");
  f.require("gateway");
  f.text("name", s.name, 64);
  f.ip("gateway", s.gateway);
  f.mac("gateway_mac", s.gatewayMac);
  f.ip("mask", s.mask);
  f.boolean("dhcp", s.dhcp);
  s.dhcpServer = s.gateway;
  s.dhcpPoolStart = s.gateway;
  s.dhcpPoolStart[3] = 100;
  f.ip("dhcp_pool", s.dhcpPoolStart);
  f.ip("dhcp_server", s.dhcpServer);
  s.dns = {s.gateway};
  f.ipList("dns", s.dns);
  f.ipList("hosts", s.hosts);
  f.u32("traffic_ms", s.trafficMs);
  f.u32("speed_mbps", s.speedMbps, 1, 100000);
}

void readPrinter(TomlFields& f, PrinterSetup& p) {
  f.require("name");
  f.text("name", p.name, 255);
  f.boolean("connection", p.connection);
  f.boolean("default", p.isDefault);
}

void readServices(TomlFields& f, ServicesSetup& s) {
  // One word sets two flags: "running" (2) is installed and running, "stopped" (1) is installed
  // only, "absent" (0) is neither. Without the key the service runs, whatever the struct held
  // before.
  uint32_t wzc = 2;
  f.choice("wzcsvc", kWzc, wzc);
  s.wzcInstalled = wzc != 0;
  s.wzcRunning = wzc == 2;
  f.u32("stop_ms", s.stopMs);
  f.u32("start_ms", s.startMs);
  f.u32("wzc_poll_ms", s.wzcPollMs, 100);
}

void readTiming(TomlFields& f, TimingSetup& t) {
  f.u32("assoc_ms", t.assocMs);
  f.u32("dhcp_ms", t.dhcpMs);
  f.u32("scan_ms", t.scanMs);
  f.u32("netsh_ms", t.netshMs);
  f.u32("ipconfig_ms", t.ipconfigMs);
  f.u32("net_ms", t.netMs);
  f.u32("renew_timeout_ms", t.renewTimeoutMs);
  f.u32("put_back_ms", t.putBackMs);
  f.u32("arp_reply_ms", t.arpReplyMs);
  f.u32("background_scan_ms", t.backgroundScanMs, 100);
  f.u32("drift_ms", t.driftMs, 100);
}

void readBinding(TomlFields& f, BindingSetup& b) {
  f.textList("order", b.order);
  f.text("lock_holder", b.lockHolder, 255);
  f.u32("lock_release_ms", b.lockReleaseMs);
}

// The keys of the actions that work on the program's windows.
void readWindowAction(TomlFields& f, TimelineEvent& e) {
  // The optional is filled only when the key exists, so an empty window title remains distinct
  // from no title at all. The same holds for "index", where 0 is a real position, and for "item".
  if (f.has("window")) f.text("window", e.window.emplace(), 255);
  f.text("class", e.windowClass, 255);
  f.text("page", e.page, 255);
  f.u32("control", e.control, 1, 0xFFFF);
  f.text("text", e.text, 4096);
  f.boolean("append", e.append);
  if (f.has("index")) f.u32("index", e.index.emplace(), 0, 0x7FFFFFFF);
  if (f.has("item")) f.text("item", e.item.emplace(), 1024);
  f.u32("command", e.command, 1, 0xFFFF);
  f.text("button", e.button, 16);
}

void readEvent(TomlFields& f, TimelineEvent& e) {
  f.require("at_ms");
  f.require("action");
  // Kept in the event itself, so that it can be traced to its line in the scenario once the parsed
  // tree is gone.
  e.line = f.lineOfKey("action");
  f.u64("at_ms", e.atMs);
  f.text("action", e.action, 64);
  f.text("adapter", e.adapter, 64);
  f.text("network", e.network, 32);
  f.text("segment", e.segment, 64);
  f.i32("rssi", e.rssi, -120, 0);
  f.boolean("on", e.on);
  f.u32("count", e.count);
  f.text("answer", e.answer, 16);
  f.text("holder", e.holder, 255);
  f.text("label", e.label, 64);
  f.u32("for_ms", e.forMs);
  // The keys are read without looking at the action; whether they fit together is left to
  // checkEvent, which runs right after.
  readWindowAction(f, e);
}

// Read so that every name is known before something refers to it: segments, then the
// networks in front of them, then the adapters, and last what names adapters.
void readTop(TomlFields& top, Scenario& s) {
  // Filled by the segment, network and adapter checks, and only read by the binding and timeline
  // checks. It lives for one load, so names of an earlier scenario cannot leak in.
  ScenarioNames names;
  top.u64("seed", s.seed);
  top.table("machine", [&](TomlFields& f) { readMachine(f, s.machine); });
  top.table("driver", [&](TomlFields& f) { readDriver(f, s.driver); });
  top.tables("segments", [&](TomlFields& f, uint32_t) {
    // The entry is appended before it is read because checkSegment looks at the last one in the
    // list. The reference is not kept beyond this call, as a later append may move the entries.
    // Networks, adapters and the timeline work the same way.
    readSegment(f, s.segments.emplace_back());
    checkSegment(f, s, names);
  });
  top.tables("networks", [&](TomlFields& f, uint32_t) {
    readNetwork(f, s.networks.emplace_back());
    checkNetwork(f, s, names);
  });
  top.tables("adapters", [&](TomlFields& f, uint32_t) {
    readAdapter(f, s.adapters.emplace_back());
    checkAdapter(f, s, names);
  });
  top.tables("printers", [&](TomlFields& f, uint32_t) { readPrinter(f, s.printers.emplace_back()); });
  top.table("services", [&](TomlFields& f) { readServices(f, s.services); });
  top.table("timing", [&](TomlFields& f) { readTiming(f, s.timing); });
  top.table("binding", [&](TomlFields& f) {
    readBinding(f, s.binding);
    checkBinding(f, s, names);
  });
  top.tables("timeline", [&](TomlFields& f, uint32_t) {
    readEvent(f, s.timeline.emplace_back());
    checkEvent(f, s, names);
  });
  top.table("stored", [&](TomlFields& f) { readStored(f, s.stored); });
  top.finish();
}

// What a scenario adds to its base: a table is merged key by key, an array of tables
// (networks, adapters, timeline entries, stored profiles) gets the scenario's tables
// after the base's, and any other value of the scenario replaces the base's.
void mergeInto(toml::table& base, toml::table&& over) {
  // Moved, not copied: a copied node forgets the file and line it came from.
  for (auto&& [key, value] : over) {
    toml::node* mine = base.get(key);
    // Goes down into tables that both sides have, so a scenario whose [machine] holds just
    // "locale" keeps the base's other machine keys.
    if (mine != nullptr && mine->is_table() && value.is_table()) {
      mergeInto(*mine->as_table(), std::move(*value.as_table()));
    } else if (mine != nullptr && mine->is_array_of_tables() && value.is_array_of_tables()) {
      // An empty array does not count as an array of tables for the library, so `networks = []`
      // takes the last branch and drops the base's networks instead of adding none.
      for (toml::node& t : *value.as_array()) mine->as_array()->push_back(std::move(*t.as_table()));
    } else {
      // A name of its own: clang does not let a lambda capture a structured binding.
      const toml::key& name = key;
      value.visit([&](auto&& v) { base.insert_or_assign(name, std::move(v)); });
    }
  }
}

// `base = "default"` starts a scenario from the built-in notebook, so a scenario that
// only adds to it (a timeline of user actions, say) need not copy it. The built-in
// notebook is the only base: a scenario never makes the program open another file.
// On success `root` becomes the base with the scenario merged in.
bool fromBase(const toml::node& base, toml::table& root, ParseErrors& errors) {
  // Anything but a string yields an empty optional, so `base = 3` gets the same message as an
  // unknown name. The view points into the node held by `root`.
  const std::optional<std::string_view> name = base.value<std::string_view>();
  if (!name || *name != "default") {
    errors.fail(base, "base", "expected \"default\" (the built-in notebook is the only base)");
    return false;
  }
  toml::table merged;
  try {
    merged = toml::parse(defaultScenarioText(), std::string("default.toml"));
  } catch (const toml::parse_error& e) {
    errors.first = "default.toml:" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return false;
  }
  // Done only now, since `base` and `name` refer to the node that this destroys. It must still
  // precede the merge, or the key would be carried into the result.
  root.erase("base");
  mergeInto(merged, std::move(root));
  root = std::move(merged);
  return true;
}

}  // namespace

bool ScenarioParser::parse(std::string_view text, const std::string& sourceName, Scenario& out,
                           std::string& error) {
  // Starts from defaults, so nothing of an earlier load in the same object survives. On a later
  // failure `out` may be partly filled.
  out = Scenario{};
  out.source = sourceName;
  ParseErrors errors;
  errors.source = sourceName;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  if (const TomlGuardFinding found = checkTomlText(text); found.line != 0) {
    error = sourceName + ":" + std::to_string(found.line) + ": " + found.what;
    return false;
  }
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    error = sourceName + ":" + std::to_string(e.source().begin.line) + ": " +
            std::string(e.description());
    return false;
  }
  // Merging happens on the parsed tree, before any field is read, so the read functions and checks
  // see one complete scenario and need not know about bases.
  if (const toml::node* base = root.get("base")) {
    if (!fromBase(*base, root, errors)) {
      error = errors.first;
      return false;
    }
  }
  TomlFields top(root, "", errors);
  readTop(top, out);
  if (errors.failed()) {
    // Just one message is handed out, however many failures the sections recorded.
    error = errors.first;
    return false;
  }
  error.clear();
  return true;
}

bool ScenarioParser::loadFile(const std::string& path, Scenario& out, std::string& error) {
  std::string text;
  // A file the user names: regular, and bounded so a huge one is refused unread.
  if (!platform::readRegularFile(path, kMaxFileBytes, text, error)) return false;
  return parse(text, path, out, error);
}

bool ScenarioParser::loadDefault(Scenario& out, std::string& error) {
  // Takes the same path as a user's file, guard and checks included, and uses the source name that
  // fromBase gives the same text.
  return parse(defaultScenarioText(), "default.toml", out, error);
}

}  // namespace qrv::sim
