/*
 * Fills the simulated notebook's registry with the values a scenario says were stored before the
 * program's first start. While the scenario loads, readStored turns its tables into typed values
 * held as raw bytes. Later writeStored puts them below the root key in one registry transaction,
 * and only if the mark of an earlier start is missing. Profiles and values that already exist are
 * kept. The key text of a wireless profile stays separate from the other values until the write,
 * because its stored form depends on the protection available then.
 */
#include "sim/scenario_seed.h"

#include "platform/data_protection.h"
#include "platform/ipv4_dword.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "sim/scenario_checks.h"
#include "tomlread/toml_fields.h"

#include <algorithm>
#include <cstring>

namespace qrv::sim {


using namespace qrv::platform;

namespace {

using Names = std::vector<std::pair<const char*, uint32_t>>;

// Relative to HKEY_USERS, whereas the first-start mark lies under HKEY_LOCAL_MACHINE.
constexpr const char* kRootKeyPath = ".DEFAULT\\Software\\Quorvane";
// The notebook's own mark that the stored values were written once.
constexpr const char* kFirstStartKey = "SOFTWARE\\Simulated Notebook";
// Its existence alone is the mark; the data is not looked at.
constexpr const char* kFirstStartValue = "StoredValuesWritten";

const Names kKind{{"wired", 0}, {"wireless", 1}};
const Names kMode{{"infrastructure", 0}, {"adhoc", 1}};
const Names kBand{{"b", 1}, {"a", 2}, {"g", 3}};
const Names kAuth{{"open", 0}, {"shared", 1}, {"wpa", 3}, {"wpa-psk", 4}, {"wpa-none", 5}};
// Numbers as stored in a profile. The table of the same name in the scenario parser gives the
// simulated networks other numbers.
const Names kEncryption{{"none", 0}, {"wep", 1}, {"tkip", 2}};
const Names kKeyForm{{"protected", 0}, {"plain", 1}};

// Option keys of the scenario and their registry value names.
const std::pair<const char*, const char*> kOptions[] = {
    {"animate_wnd", "AnimateWnd"},         {"manual_switch", "ManualSwitch"},
    {"exclusive_mode", "ExclusiveMode"},   {"ip_support_mode", "IpSupportMode"},
    {"dev_priority", "DevPriority"},       {"auto_switch_8023", "8023AutoSwitch"},
    {"int_check_8023", "8023IntCheck"},    {"suspend_nic", "SuspendNIC"},
    {"disable_popup", "DisablePopup"},     {"scheme", "Scheme"},
};

// The values of the current layout in the order a save writes them; true: wireless only.
const std::pair<const char*, bool> kLayout[] = {
    {"Order", false},    {"ProfileVer", false}, {"802.11NIC", false},      {"IBSS", true},
    {"80211mode", true}, {"DSConfig", true},    {"SSID", true},           {"Privacy", true},
    {"ConstructAdhoc", true}, {"Auth", true},   {"Encryption", true},     {"Key", true},
    {"KeyData", true},   {"Switch", true},      {"DHCPIP", false},        {"DHCPDNS", false},
    {"Ip", false},       {"Subnet", false},     {"Gateway", false},       {"Dns1", false},
    {"Dns2", false},     {"Printer", false},
};

// Takes the four bytes as they lie in memory, so on a little-endian machine 1 becomes 01 00 00 00.
// readProfile relies on that when it tests the first byte of ConstructAdhoc.
StoredValue dword(const char* name, uint32_t v) {
  return StoredValue{name, REG_DWORD, std::string(reinterpret_cast<const char*>(&v), 4)};
}

// `nul` decides whether the terminator is part of the stored data and its size: "3.0" takes 4
// bytes with it and 3 without. Among a profile's texts, ProfileVer and SSID have it and Printer
// does not.
StoredValue text(const char* name, const std::string& s, bool nul) {
  return StoredValue{name, REG_SZ, s + (nul ? std::string(1, '\0') : std::string())};
}

// A whole number of 32 bits, given signed or unsigned ("-1" and 4294967295 are one value).
uint32_t bits(TomlFields& f, const char* key, uint32_t fallback) {
  if (!f.has(key)) return fallback;
  int32_t v = 0;
  f.i32(key, v, INT32_MIN, INT32_MAX);
  // The bit pattern is kept, so an order of -1 becomes 0xFFFFFFFF, the value defaultOrder gives an
  // unordered profile.
  return static_cast<uint32_t>(v);
}

uint32_t ipValue(TomlFields& f, const char* key) {
  Ip a{};
  f.ip(key, a);
  return ipv4ToDword(a);
}

// Registry key names ignore case, so "Home" and "HOME" would end up as one key. Only the letters a
// to z are folded; other bytes must match exactly, and names of different length are never equal.
bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(x) == up(y);
  });
}

// The order a seeded profile gets when the scenario names none, as a save would give it.
uint32_t defaultOrder(const StoredSetup& s, bool wireless, bool unordered) {
  if (unordered) return 0xFFFFFFFFu;
  uint32_t largest = 0;
  for (const StoredProfile& p : s.profiles) {
    // Wired and wireless profiles are numbered separately.
    if (p.wireless != wireless) continue;
    for (const StoredValue& v : p.values) {
      uint32_t o = 0;
      if (v.name == "Order" && v.bytes.size() == 4) std::memcpy(&o, v.bytes.data(), 4);
      // Large orders are left out, so that the 0xFFFFFFFF of an unordered profile does not wrap to
      // 0 when 1 is added. Orders 1, 5 and 0xFFFFFFFF give 6 for the next profile; the first of
      // its kind gets 1, as does one whose predecessors all omit "Order".
      if (v.name == "Order" && o < 0x7F000000u) largest = std::max(largest, o);
    }
  }
  return largest + 1;
}

void readWireless(TomlFields& f, StoredProfile& p, std::vector<StoredValue>& v) {
  uint32_t mode = 0, band = 3, auth = 0, encryption = 0, form = 0;
  bool construct = false, autoSwitch = true;
  f.choice("mode", kMode, mode);
  f.boolean("construct_adhoc", construct);
  f.choice("band", kBand, band);
  // Depends on the band, which has to be read before it: 36 for "a", 6 for "b" and "g".
  uint32_t channel = band == 2 ? 36 : 6;
  f.u32("channel", channel, 1, 200);
  std::string ssid;
  f.text("ssid", ssid, 32);
  f.choice("auth", kAuth, auth);
  f.choice("encryption", kEncryption, encryption);
  // Set even for an empty key, so KeyData is then written too; naming it in "omit" switches this
  // off.
  p.writeKey = true;
  f.text("key", p.keyText, 31);
  f.choice("key_form", kKeyForm, form);
  p.plainKey = form == 1;
  const bool keyed = !p.keyText.empty();
  bool privacy = keyed;
  f.boolean("privacy", privacy);
  // Index 1 is the default only for a WEP profile with a key; otherwise it is 0. "privacy"
  // likewise defaults to whether a key is given, so both follow the key text read above.
  uint32_t keyIndex = keyed && encryption == 1 ? 1 : 0;
  f.u32("key_index", keyIndex, 0, 4);
  f.boolean("switch", autoSwitch);
  // The channel is stored as a centre frequency in kHz: channel 6 gives 2407000 + 5000 * 6 =
  // 2437000, and channel 36 of band "a" gives 5000000 + 5000 * 36 = 5180000.
  const uint32_t base = band == 2 ? 5000000u : 2407000u;
  // Pushed in the order of kLayout. KeyData is missing here because writeProfiles inserts it after
  // "Key".
  v.push_back(dword("IBSS", mode));
  v.push_back(dword("80211mode", band));
  v.push_back(dword("DSConfig", base + 5000u * channel));
  v.push_back(text("SSID", ssid, true));
  v.push_back(dword("Privacy", privacy ? 1 : 0));
  v.push_back(dword("ConstructAdhoc", construct ? 1 : 0));
  v.push_back(dword("Auth", auth));
  v.push_back(dword("Encryption", encryption));
  v.push_back(dword("Key", keyIndex));
  v.push_back(dword("Switch", autoSwitch ? 1 : 0));
}

// Drops the values named in "omit"; an unknown name, or a wireless value of a wired
// profile, fails.
void omitValues(TomlFields& f, StoredProfile& p) {
  std::vector<std::string> omit;
  f.textList("omit", omit);
  for (const std::string& name : omit) {
    const auto* known = std::find_if(std::begin(kLayout), std::end(kLayout),
                                     [&](const auto& l) { return name == l.first; });
    // Checked against the whole layout rather than the profile's values, so a misspelt name is
    // told apart from a value that a wired profile lacks. The first bad name ends the loop.
    if (known == std::end(kLayout)) {
      f.fail("omit", "\"" + name + "\" is not a value of a profile");
      return;
    }
    if (known->second && !p.wireless) {
      f.fail("omit", "\"" + name + "\" is not written for a wired profile");
      return;
    }
    // KeyData is not among the values yet, so erasing cannot drop it; the flag keeps it from being
    // made later.
    if (name == "KeyData") p.writeKey = false;
    std::erase_if(p.values, [&](const StoredValue& v) { return v.name == name; });
  }
}

void readProfile(TomlFields& f, StoredSetup& s) {
  StoredProfile p;
  f.require("name");
  f.require("kind");
  f.text("name", p.name, 255);
  uint32_t kind = 0;
  f.choice("kind", kKind, kind);
  p.wireless = kind == 1;
  // A backslash separates key names in a registry path, so such a name would not denote one child
  // key.
  if (p.name.empty() || p.name.find('\\') != std::string::npos) {
    f.fail("name", "a profile name is a key name: not empty, no backslash");
  }
  for (const StoredProfile& other : s.profiles) {
    if (sameName(other.name, p.name)) f.fail("name", "profile \"" + p.name + "\" is stored twice");
  }
  // Collected apart from p.values because "Order" comes first in the layout but its default
  // depends on ConstructAdhoc, which is read here.
  std::vector<StoredValue> wireless;
  if (p.wireless) {
    if (!f.has("ssid")) f.require("ssid");
    readWireless(f, p, wireless);
  } else {
    // Each of these keys fails on a wired profile instead of being ignored, so a mistaken "kind"
    // shows up at load.
    for (const char* key : {"mode", "construct_adhoc", "band", "channel", "ssid", "auth", "encryption", "key",
                            "key_form", "privacy", "key_index", "switch"}) {
      if (f.has(key)) f.fail(key, "only a wireless profile has it");
    }
  }
  bool dhcp = true;
  f.boolean("dhcp", dhcp);
  bool dhcpDns = dhcp;
  f.boolean("dhcp_dns", dhcpDns);
  std::string version = "3.0", printer;
  f.text("profile_ver", version, 64);
  f.text("printer", printer, 511);
  // A wireless profile is unordered if it constructs an ad hoc network, a wired one if it uses
  // DHCP. A wired profile with a fixed address thus gets the next free number, one with DHCP
  // 0xFFFFFFFF.
  const bool unordered = p.wireless ? std::any_of(wireless.begin(), wireless.end(), [](const StoredValue& v) {
    return v.name == "ConstructAdhoc" && v.bytes[0] == 1;
  })
                                    : dhcp;
  // Computed before this profile joins s.profiles, so defaultOrder sees just the earlier ones and
  // the sequence in the scenario decides the numbers.
  p.values.push_back(dword("Order", bits(f, "order", defaultOrder(s, p.wireless, unordered))));
  p.values.push_back(text("ProfileVer", version, true));
  p.values.push_back(dword("802.11NIC", kind));
  p.values.insert(p.values.end(), wireless.begin(), wireless.end());
  p.values.push_back(dword("DHCPIP", dhcp ? 1 : 0));
  p.values.push_back(dword("DHCPDNS", dhcpDns ? 1 : 0));
  for (const auto& [key, name] : {std::pair{"ip", "Ip"}, std::pair{"subnet", "Subnet"}, std::pair{"gateway", "Gateway"},
                                  std::pair{"dns1", "Dns1"}, std::pair{"dns2", "Dns2"}}) {
    p.values.push_back(dword(name, ipValue(f, key)));
  }
  p.values.push_back(text("Printer", printer, false));
  // Comes last, since it removes from the finished list and would miss anything pushed afterwards.
  omitValues(f, p);
  s.profiles.push_back(std::move(p));
}

void readRawValue(TomlFields& f, std::vector<StoredValue>& out) {
  StoredValue v;
  f.require("name");
  f.text("name", v.name, 255);
  const int given = (f.has("dword") ? 1 : 0) + (f.has("text") ? 1 : 0) + (f.has("hex") ? 1 : 0);
  if (given != 1) f.fail("name", "give exactly one of dword, text and hex");
  // The new value is complete before it replaces `v`, so passing the name out of `v` itself is
  // fine.
  if (f.has("dword")) v = dword(v.name.c_str(), bits(f, "dword", 0));
  if (f.has("text")) {
    std::string s;
    bool nul = true;
    f.text("text", s, 65536);
    f.boolean("nul", nul);
    v = text(v.name.c_str(), s, nul);
  }
  if (f.has("hex")) {
    std::string hex;
    std::vector<uint8_t> bytes;
    f.text("hex", hex, 131072);
    if (!hexToBytes(hex, bytes)) f.fail("hex", "expected hexadecimal digits, two per byte");
    v.type = REG_BINARY;
    // Any type number may go with the bytes: hex "01000000" with type 4 (REG_DWORD) stores the
    // same as dword = 1 on a little-endian machine. Without "type" the value is REG_BINARY.
    f.u32("type", v.type);
    v.bytes.assign(bytes.begin(), bytes.end());
  }
  out.push_back(std::move(v));
}

void readRawKey(TomlFields& f, StoredSetup& s) {
  StoredKey k;
  f.require("path");
  f.text("path", k.path, 1024);
  // Accepts "A" and "A\B"; refuses an empty path, "\A", "A\" and a doubled backslash in the
  // middle, each of which contains an empty key name.
  if (k.path.empty() || k.path.front() == '\\' || k.path.back() == '\\' || k.path.find("\\\\") != std::string::npos) {
    f.fail("path", "expected key names below the root key, separated by single backslashes");
  }
  f.tables("values", [&](TomlFields& t, uint32_t) { readRawValue(t, k.values); });
  s.keys.push_back(std::move(k));
}

bool exists(Registry& reg, HKEY key, const std::string& value) {
  uint32_t size = 0;
  // Asks for the size alone, without a buffer, so a value counts as present whatever its type or
  // content.
  return reg.queryValue(key, value, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

// Writes each value that is not there yet; counts what was kept.
bool putValues(Registry& reg, HKEY key, const std::vector<StoredValue>& values, uint32_t& kept) {
  // Stops at the first failed write. What was written before it is left to the caller's
  // transaction.
  for (const StoredValue& v : values) {
    if (exists(reg, key, v.name)) {
      ++kept;
      continue;
    }
    if (reg.setValue(key, v.name, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                     static_cast<uint32_t>(v.bytes.size())) != ERROR_SUCCESS) {
      return false;
    }
  }
  return true;
}

StoredValue keyDataValue(const StoredProfile& p, const DataProtection* protection) {
  std::vector<uint8_t> blob;
  if (!p.plainKey && protection != nullptr &&
      protection->protect(reinterpret_cast<const uint8_t*>(p.keyText.data()), p.keyText.size(), blob)) {
    return StoredValue{"KeyData", REG_BINARY, std::string(blob.begin(), blob.end())};
  }
  return StoredValue{"KeyData", REG_BINARY, p.keyText};
}

// `kept` mixes two units: a profile that already exists counts once as a whole, while under the
// raw keys each value already present counts.
struct Counts {
  uint32_t profiles = 0, keys = 0, kept = 0;
  bool plainForLackOfKey = false;
};

bool writeProfiles(const StoredSetup& s, Registry& reg, HKEY root, const DataProtection* protection, Counts& n) {
  for (const StoredProfile& p : s.profiles) {
    HKEY key = 0;
    if (reg.openChildKey(root, p.name, KEY_READ, &key) == ERROR_SUCCESS) {  // the user's own profile stays
      reg.closeKey(key);
      ++n.kept;
      continue;
    }
    if (reg.createChildKey(root, p.name, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    std::vector<StoredValue> values = p.values;
    if (p.writeKey) {
      // Puts KeyData right after "Key", as in kLayout, or at the end if "Key" was omitted. The
      // work is done on a copy because the setup is const.
      const auto after = std::find_if(values.begin(), values.end(), [](auto& v) { return v.name == "Key"; });
      values.insert(after == values.end() ? after : after + 1, keyDataValue(p, protection));
      // Set only if the scenario wanted the protected form and no protection was passed in; a
      // profile that asks for "plain" does not cause the trace line.
      n.plainForLackOfKey = n.plainForLackOfKey || (!p.plainKey && protection == nullptr);
    }
    // The key was created just above, so there are no earlier values to count.
    uint32_t ignored = 0;
    const bool ok = putValues(reg, key, values, ignored);
    reg.closeKey(key);
    if (!ok) return false;
    ++n.profiles;
  }
  return true;
}

bool writeKeys(const StoredSetup& s, Registry& reg, HKEY root, Counts& n) {
  for (const StoredKey& k : s.keys) {
    HKEY key = 0;
    // Unlike a profile, a key that already exists is not skipped: it is opened and the values it
    // lacks are added. It still counts in n.keys.
    if (reg.createKey(root, k.path, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    const bool ok = putValues(reg, key, k.values, n.kept);
    reg.closeKey(key);
    if (!ok) return false;
    ++n.keys;
  }
  return true;
}

}  // namespace

void readStored(TomlFields& f, StoredSetup& out) {
  f.tables("profiles", [&](TomlFields& t, uint32_t) { readProfile(t, out); });
  f.tables("keys", [&](TomlFields& t, uint32_t) { readRawKey(t, out); });
  f.table("options", [&](TomlFields& t) {
    for (const auto& [key, name] : kOptions) {
      // An option the scenario does not name is not written at all, rather than written as 0.
      if (t.has(key)) out.rootValues.push_back(dword(name, bits(t, key, 0)));
    }
  });
  for (const auto& [key, name] : {std::pair{"active_profile", "ActiveProfile80211"},
                                  std::pair{"candidate_profile", "CandidateProfile80211"}}) {
    std::string marker;
    if (!f.has(key)) continue;
    f.text(key, marker, 255);
    out.rootValues.push_back(text(name, marker, false));
  }
}

void writeStored(const StoredSetup& stored, Registry& reg, const DataProtection* protection, Trace& trace) {
  // Covers the mark and all values together. A return without commit drops the changes, which the
  // message "nothing written" below rests on.
  Registry::Transaction tx(reg);
  HKEY mark = 0;
  if (reg.openKey(HKEY_LOCAL_MACHINE, kFirstStartKey, KEY_READ, &mark) == ERROR_SUCCESS) {
    const bool written = exists(reg, mark, kFirstStartValue);
    reg.closeKey(mark);
    if (written) {
      trace.add("sim", "stored values: not the first start here, the registry is kept as it is");
      return;
    }
  }
  Counts n;
  HKEY root = 0;
  // With nothing to store the root key is not created, but the mark is still set. Stored values
  // added to the scenario afterwards then have no effect on this registry.
  const bool any = !stored.profiles.empty() || !stored.keys.empty() || !stored.rootValues.empty();
  bool ok = !any || reg.createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root) == ERROR_SUCCESS;
  uint32_t rootKept = 0;
  // Each step runs only if the one before succeeded. Existing root values are counted apart in
  // `rootKept`, as the trace subtracts them.
  ok = ok && (!any || (writeProfiles(stored, reg, root, protection, n) && writeKeys(stored, reg, root, n) &&
                       putValues(reg, root, stored.rootValues, rootKept)));
  if (root != 0) reg.closeKey(root);
  ok = ok && reg.createKey(HKEY_LOCAL_MACHINE, kFirstStartKey, KEY_ALL_ACCESS, &mark) == ERROR_SUCCESS;
  if (ok) {
    // The mark goes into the same transaction as the values, so a failed attempt leaves no mark
    // and the next start tries again.
    const uint32_t one = 1;
    ok = reg.setValue(mark, kFirstStartValue, REG_DWORD, reinterpret_cast<const uint8_t*>(&one), 4) == ERROR_SUCCESS;
    reg.closeKey(mark);
  }
  if (!ok || tx.commit() != ERROR_SUCCESS) {
    trace.add("sim", "stored values: registry write failed, nothing written");
    return;
  }
  if (n.plainForLackOfKey) trace.add("sim", "stored values: no machine key, KeyData written in the plain form");
  // With five root values of which two existed, this reports root values=3 and adds the two to
  // kept.
  trace.add("sim", "stored values: profiles=" + std::to_string(n.profiles) + " keys=" + std::to_string(n.keys) +
                       " root values=" + std::to_string(stored.rootValues.size() - rootKept) +
                       " kept=" + std::to_string(n.kept + rootKept));
}

}  // namespace qrv::sim
