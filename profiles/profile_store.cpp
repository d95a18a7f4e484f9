#include "profiles/profile_store.h"

#include "platform/utf8.h"
#include "profiles/profile_checks.h"
#include "profiles/profile_key.h"

#include <cstring>

namespace qrv::profiles {

using namespace qrv::platform;
using netconfig::AdapterEntry;

namespace {


uint32_t defaultFrequency(uint32_t band) { return band == kBandA ? kDefaultFrequencyA : kDefaultFrequency; }

// Keeps a name to one direct child of the root key: a backslash would turn it into a path, and an
// empty name would not denote a child at all. save and remove both depend on this before they
// delete a tree.
bool usableName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool setDword(Registry& reg, HKEY key, const char* name, uint32_t v) {
  uint8_t data[4];
  std::memcpy(data, &v, 4);
  return reg.setValue(key, name, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

// The size is stored exactly as given and no terminator is added, so each caller decides whether a
// NUL belongs to the value.
bool setBytes(Registry& reg, HKEY key, const char* name, uint32_t type, std::string_view bytes) {
  return reg.setValue(key, name, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size())) == ERROR_SUCCESS;
}

// Removes key `name` below `root` with everything in it; a key that is not there is fine.
bool removeKey(Registry& reg, HKEY root, std::string_view name) {
  if (!usableName(name)) return true;  // no such key can exist
  // A missing key counts as success because save removes the target name unconditionally, and for
  // a new profile there is usually nothing to remove.
  const LSTATUS status = reg.deleteTree(root, name);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

// The markers and the trace are built from the member `ports_`, not from the moved-from parameter,
// so `ports_` must stay declared before them in the class.
ProfileStore::ProfileStore(Ports ports)
    : ports_(std::move(ports)), markers_(ports_.registry, ports_.trace), trace_(ports_.trace) {}

bool ProfileStore::manualMode() const {
  // Only the value 1 means manual; any other number counts as automatic.
  return ports_.manualSwitch == nullptr || ports_.manualSwitch->load(std::memory_order_relaxed) == 1;
}

std::optional<std::string> ProfileStore::readKeyData(const OpenKey& key) const {
  const std::optional<std::vector<uint8_t>> stored = key.bytes(value::kKeyData);
  if (!stored) return std::nullopt;
  std::vector<uint8_t> plain;
  // A value that does not unprotect is the plain key text of an earlier version.
  if (!ports_.protection.unprotect(stored->data(), stored->size(), plain)) plain = *stored;
  const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  return cutUtf8(text.substr(0, text.find('\0')), kMaxKeyBytes);
}

int ProfileStore::readForApply(std::string_view name, const AdapterEntry& adapter, ProfileRecord& out) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  if (!key.isOpen()) return message::kNotExist;
  const std::optional<uint32_t> nic = key.dword(value::kWireless);
  if (!nic) return message::kDamaged;
  if (*nic != adapter.kind()) return message::kKindMismatch;

  out = ProfileRecord{};
  out.name = std::string(name);
  out.wireless = adapter;
  AdapterEntry& w = out.wireless;
  w.wireless = *nic;
  if (*nic == 1) {
    const auto ssid = key.text(value::kSsid, kMaxSsidBytes);
    const auto construct = key.dword(value::kConstructAdhoc);
    const auto ibss = key.dword(value::kIbss);
    const auto band = key.dword(value::kBand);
    if (!ssid || !construct || !ibss || !band) return message::kDamaged;
    if (!bandSupported(*band, adapter.supportedBands)) return message::kBandMismatch;
    w.ssid = *ssid;
    w.constructAdhoc = *construct;
    w.adHoc = *ibss;
    w.networkType = *band;
    w.frequencyKHz = key.dword(value::kDsConfig).value_or(defaultFrequency(*band));
    w.privacy = key.dword(value::kPrivacy).value_or(0);
    w.authMode = key.dword(value::kAuth).value_or(0);
    w.encryption = key.dword(value::kEncryption).value_or(0);
    w.keyIndex = key.dword(value::kKey).value_or(0);
    const std::optional<std::string> keyText = readKeyData(key);
    if (!keyText && w.keyIndex != 0 && w.encryption != 0) return message::kDamaged;
    w.keyData = keyText.value_or("");
  }
  const std::optional<uint32_t> ip = key.dword(value::kIp);
  if (!ip) return message::kDamaged;
  TcpipSettings& t = out.tcpip;
  t.ip = *ip;
  t.dhcpIp = key.dword(value::kDhcpIp).value_or(1);
  t.dhcpDns = key.dword(value::kDhcpDns).value_or(1);
  t.subnet = key.dword(value::kSubnet).value_or(0);
  t.gateway = key.dword(value::kGateway).value_or(0);
  t.dns1 = key.dword(value::kDns1).value_or(0);
  t.dns2 = key.dword(value::kDns2).value_or(0);
  t.printer = key.text(value::kPrinter, kMaxPrinterBytes).value_or("");
  return 0;
}

ListRead ProfileStore::readForList(std::string_view name, uint32_t kind, ListValues& out) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  if (!key.isOpen()) return ListRead::notOpened;
  if (!key.isCurrentLayout()) return ListRead::previousLayout;
  const std::optional<uint32_t> nic = key.dword(value::kWireless);
  if (!nic || *nic != kind) return ListRead::notListed;
  out = ListValues{};
  out.wireless = *nic;
  out.order = key.dword(value::kOrder).value_or(kOrderAfterAll);
  if (*nic == 1) {
    const auto ssid = key.text(value::kSsid, kMaxSsidBytes);
    const auto construct = key.dword(value::kConstructAdhoc);
    const auto ibss = key.dword(value::kIbss);
    const auto band = key.dword(value::kBand);
    if (!ssid || !construct || !ibss || !band) return ListRead::notListed;
    out.ssid = *ssid;
    out.constructAdhoc = *construct;
    out.ibss = *ibss;
    out.band = *band;
    out.auth = key.dword(value::kAuth);
    out.autoSwitch = key.dword(value::kSwitch).value_or(0);
  } else {
    const auto dhcpIp = key.dword(value::kDhcpIp);
    const auto ip = key.dword(value::kIp);
    if (!dhcpIp || !ip) return ListRead::notListed;
    out.dhcpIp = *dhcpIp;
    out.ip = *ip;
  }
  out.dhcpDns = key.dword(value::kDhcpDns).value_or(1);
  out.subnet = key.dword(value::kSubnet).value_or(0);
  out.gateway = key.dword(value::kGateway).value_or(0);
  out.dns1 = key.dword(value::kDns1).value_or(0);
  return ListRead::listed;
}

bool ProfileStore::loadForEdit(const ProfileListEntry& entry, const AdapterEntry& adapter,
                               ProfileRecord& record) const {
  record = ProfileRecord{};
  record.wireless = adapter;
  record.name = entry.name;
  record.previousName = entry.name;
  const bool activeOnBuiltIn = adapter.wireless == 1 && adapter.builtIn == 1 && entry.inUse == 1;
  record.editMode = kEditExisting | (activeOnBuiltIn ? kEditActive : 0u);
  record.order = entry.order;
  record.autoSwitch = entry.autoSwitch;
  AdapterEntry& w = record.wireless;
  w.wireless = entry.isWireless;
  if (entry.isWireless == 1) {  // a wired entry keeps DHCPIP, Ip and Gateway in these fields
    w.constructAdhoc = entry.unordered;
    w.adHoc = entry.ibssOrGateway;
    w.networkType = entry.bandOrIp;
    w.ssid = entry.ssid;
  }

  const OpenKey key(ports_.registry, entry.name, KEY_READ);
  if (!key.isOpen()) return false;
  if (entry.isWireless == 1) readKeySettings(key, w, true);
  readTcpipValues(key, record.tcpip);
  return true;
}

void ProfileStore::readKeySettings(const OpenKey& key, AdapterEntry& w, bool withKey) const {
  w.frequencyKHz = key.dword(value::kDsConfig).value_or(defaultFrequency(w.networkType));
  w.privacy = key.dword(value::kPrivacy).value_or(0);
  w.authMode = key.dword(value::kAuth).value_or(0);
  w.encryption = key.dword(value::kEncryption).value_or(0);
  w.keyIndex = key.dword(value::kKey).value_or(1);
  if (withKey) w.keyData = readKeyData(key).value_or("");
}

void ProfileStore::readTcpipValues(const OpenKey& key, TcpipSettings& t) {
  t.dhcpIp = key.dword(value::kDhcpIp).value_or(1);
  t.dhcpDns = key.dword(value::kDhcpDns).value_or(1);
  t.ip = key.dword(value::kIp).value_or(0);
  t.subnet = key.dword(value::kSubnet).value_or(0);
  t.gateway = key.dword(value::kGateway).value_or(0);
  t.dns1 = key.dword(value::kDns1).value_or(0);
  t.dns2 = key.dword(value::kDns2).value_or(0);
  t.printer = key.text(value::kPrinter, kMaxPrinterBytes).value_or("");
}

int32_t ProfileStore::readOrder(std::string_view name) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  // There is no separate test for an open key: one that did not open yields no value and ends in
  // the same default as a missing Order.
  return static_cast<int32_t>(key.dword(value::kOrder).value_or(kUnordered));
}

uint32_t ProfileStore::nextOrder(uint32_t kind) const {
  const OpenKey root(ports_.registry, {}, KEY_READ);
  if (!root.isOpen()) return 0;
  uint32_t largest = 0;
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const OpenKey key(ports_.registry, name, KEY_READ);
    if (!key.isCurrentLayout() || key.dword(value::kWireless) != kind) return true;
    const std::optional<uint32_t> order = key.dword(value::kOrder);
    // Compared unsigned, so a stored -1 is a huge number and drops out with the other values from
    // kOrderAfterAll up. Orders 0, 4 and -1 give a largest of 4 and a result of 5.
    if (order && *order < kOrderAfterAll && *order > largest) largest = *order;
    return true;
  });
  return largest + 1;
}

void ProfileStore::forgetInUseName(std::string_view name) {
  if (!ports_.adapters) return;
  for (AdapterEntry& a : ports_.adapters()) {
    // A match on lastAppliedName clears profileName as well, but lastAppliedName itself is kept.
    if (a.profileName.equals(name) || a.lastAppliedName.equals(name)) a.profileName.clear();
  }
}

bool ProfileStore::rewriteProfile(HKEY root, const ProfileRecord& r) const {
  // The old key goes first, so that only the values written now remain.
  Registry& reg = ports_.registry;
  HKEY key = 0;
  const bool ok = removeKey(reg, root, r.name) &&
                  reg.createChildKey(root, r.name, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS && writeProfile(key, r);
  if (key != 0) reg.closeKey(key);
  return ok;
}

bool ProfileStore::writeProfile(HKEY key, const ProfileRecord& r) const {
  Registry& reg = ports_.registry;
  const AdapterEntry& w = r.wireless;
  bool ok = setDword(reg, key, value::kOrder, static_cast<uint32_t>(r.order));
  ok = ok && setBytes(reg, key, value::kProfileVer, REG_SZ, std::string_view("3.0", 4));
  ok = ok && setDword(reg, key, value::kWireless, w.wireless);
  if (w.wireless == 1) {
    const std::string ssid = w.ssid.get();
    const std::string keyText = w.keyData.get();
    std::vector<uint8_t> blob;
    ok = ok && setDword(reg, key, value::kIbss, w.adHoc) && setDword(reg, key, value::kBand, w.networkType) &&
         setDword(reg, key, value::kDsConfig, w.frequencyKHz) &&
         setBytes(reg, key, value::kSsid, REG_SZ, std::string_view(ssid.c_str(), ssid.size() + 1)) &&
         setDword(reg, key, value::kPrivacy, w.privacy) &&
         setDword(reg, key, value::kConstructAdhoc, w.constructAdhoc) &&
         setDword(reg, key, value::kAuth, w.authMode) && setDword(reg, key, value::kEncryption, w.encryption) &&
         setDword(reg, key, value::kKey, w.keyIndex) &&
         ports_.protection.protect(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size(), blob) &&
         setBytes(reg, key, value::kKeyData, REG_BINARY,
                  std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size())) &&
         setDword(reg, key, value::kSwitch, r.autoSwitch);
  }
  const TcpipSettings& t = r.tcpip;
  const std::string printer = cutUtf8(t.printer, kMaxPrinterBytes);
  return ok && setDword(reg, key, value::kDhcpIp, t.dhcpIp) && setDword(reg, key, value::kDhcpDns, t.dhcpDns) &&
         setDword(reg, key, value::kIp, t.ip) && setDword(reg, key, value::kSubnet, t.subnet) &&
         setDword(reg, key, value::kGateway, t.gateway) && setDword(reg, key, value::kDns1, t.dns1) &&
         setDword(reg, key, value::kDns2, t.dns2) &&
         setBytes(reg, key, value::kPrinter, REG_SZ, printer);  // without a NUL
}

ProfileStore::SaveResult ProfileStore::save(ProfileRecord& r) {
  const bool wireless = r.wireless.wireless == 1;
  const bool unordered = wireless ? r.wireless.constructAdhoc == 1 : r.tcpip.dhcpIp == 1;
  const bool isNew = (r.editMode & kEditNew) != 0;
  if (isNew || unordered) {
    r.order = unordered ? -1 : static_cast<int32_t>(nextOrder(r.wireless.kind()));
  } else if (r.order == -1) {
    r.order = static_cast<int32_t>(nextOrder(r.wireless.kind()));
  }
  forgetInUseName(isNew ? r.name : r.previousName);
  if (!usableName(r.name)) return SaveResult::writeFailed;

  Registry& reg = ports_.registry;
  const bool renamed = !isNew && !r.previousName.empty() && !sameProfileName(r.previousName, r.name);
  Registry::Transaction tx(reg);
  const HKEY root = tx.ok() ? openRootKey(reg, KEY_ALL_ACCESS, true) : 0;
  if (root == 0) return SaveResult::writeFailed;
  // Inside the transaction nobody sees the moment between the old keys and the new.
  bool ok = (!renamed || removeKey(reg, root, r.previousName)) && rewriteProfile(root, r);
  const bool followActive = (r.editMode & kEditActive) != 0;
  ok = ok && (!followActive || ProfileMarkers::writeMarkerValue(reg, root, value::kActiveProfile, r.name));
  reg.closeKey(root);
  if (!ok || tx.commit() != ERROR_SUCCESS) return SaveResult::writeFailed;  // rolled back: nothing changed

  if (renamed) trace_.renamed(r.previousName, r.name);
  trace_.saved(r.name, wireless, r.order);
  if (followActive) trace_.markerSet(value::kActiveProfile, r.name);
  return SaveResult::saved;
}

bool ProfileStore::saveAll(const std::vector<ProfileRecord>& records) {
  for (const ProfileRecord& r : records) {
    if (!usableName(r.name)) return false;
  }
  Registry& reg = ports_.registry;
  Registry::Transaction tx(reg);
  const HKEY root = tx.ok() ? openRootKey(reg, KEY_ALL_ACCESS, true) : 0;
  if (root == 0) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < records.size(); ++i) ok = rewriteProfile(root, records[i]);
  reg.closeKey(root);
  if (!ok || tx.commit() != ERROR_SUCCESS) return false;  // rolled back: nothing changed
  for (const ProfileRecord& r : records) {
    forgetInUseName(r.name);
    trace_.saved(r.name, r.wireless.wireless == 1, r.order);
  }
  return true;
}

}  // namespace qrv::profiles

namespace qrv::profiles {

void ProfileStore::renumber(std::vector<OrderRow>& rows) {
  Registry& reg = ports_.registry;
  // The new numbers wait here until the commit succeeds. Were they written to the rows at once, a
  // rollback would leave the rows disagreeing with the registry.
  std::vector<int32_t> orders(rows.size());
  std::vector<bool> rewritten(rows.size(), false);
  Registry::Transaction tx(reg);
  bool ok = tx.ok();
  for (size_t i = 0; ok && i < rows.size(); ++i) {
    // The number is the row's position in the whole list, so unordered rows use up a place:
    // ordered, unordered, ordered gives 0, -1, 2. The sequence still rises, which is what the
    // searches compare.
    orders[i] = rows[i].unordered ? -1 : static_cast<int32_t>(i);
    const OpenKey key(reg, rows[i].name, KEY_ALL_ACCESS);
    // The position of a skipped row is not handed to the next one, and `rewritten` stays false so
    // that its old order is kept below.
    if (!key.isOpen()) continue;
    const LSTATUS removed = reg.deleteValue(key.handle(), value::kOrder);
    // A key that had no Order is no error; any other failure ends the loop and abandons the whole
    // renumbering.
    ok = (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) &&
         setDword(reg, key.handle(), value::kOrder, static_cast<uint32_t>(orders[i]));
    rewritten[i] = true;
  }
  if (!ok || tx.commit() != ERROR_SUCCESS) return;
  uint32_t count = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rewritten[i]) continue;
    rows[i].order = orders[i];
    ++count;
  }
  trace_.ordersRenumbered(count);
}

bool ProfileStore::remove(std::string_view name) {
  if (!usableName(name)) return false;
  const HKEY root = openRootKey(ports_.registry, KEY_ALL_ACCESS, false);
  if (root == 0) return false;
  // Unlike in removeKey, a key that does not exist counts as a failure here: the caller gets false
  // and no deletion is traced.
  const bool removed = ports_.registry.deleteTree(root, name) == ERROR_SUCCESS;
  ports_.registry.closeKey(root);
  if (removed) trace_.deleted(name);
  return removed;
}

void ProfileStore::writeSwitch(std::string_view name, uint32_t autoSwitch) {
  const OpenKey key(ports_.registry, name, KEY_ALL_ACCESS);
  // The result of the write is dropped. With a single value there is nothing to keep consistent,
  // so no transaction is used.
  if (key.isOpen()) setDword(ports_.registry, key.handle(), value::kSwitch, autoSwitch);
}

}  // namespace qrv::profiles
