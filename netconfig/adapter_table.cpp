/*
 * Builds and refreshes the table of network adapters by asking the driver for its bindings one
 * index at a time and taking the rest from driver queries, the registry and the IP helper.
 * Discovery copies the old entries, refills the slots from 0, carries over the adapters it
 * recognises, then refreshes addresses and link state and settles the built-in marks. Between
 * discoveries, matchIndications updates the connected marks and the quick refresh builds on them,
 * so it belongs after the matching. count_ bounds the valid slots and primary_ points into them,
 * so both are reset together when the table is emptied.
 */
#include "netconfig/adapter_table.h"

#include "driver/ndis_oids.h"
#include "driver/reply_text.h"
#include "platform/ipv4_dword.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace qrv::netconfig {

using driver::DriverRequest;

namespace {

constexpr std::string_view kNetworkClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
constexpr std::string_view kExcludedPnpPrefix = "USB\\VID_124A&PID_4017";
constexpr std::string_view kBuiltInPnpPrefix = "PCI\\";
constexpr size_t kPnpIdBytes = 68;
constexpr size_t kStoredIpBytes = 32;
// Added to the count by matchIndications, so its "no match" result lies past the valid indexes:
// with 2 adapters it is 18.
constexpr uint32_t kNoIndex = 16;
// The driver has no more bindings than this; a reply it keeps giving is not believed.
constexpr uint32_t kMaxBindingIndex = 64;

std::string upper(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char holds for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

uint32_t dwordAt(std::span<const uint8_t> bytes, size_t offset) { return DriverRequest::readDword(bytes, offset); }

std::string ipText(uint32_t v) { return platform::ipv4DwordText(v); }

// Text that does not parse becomes 0, so callers cannot tell it from a stored 0.0.0.0.
uint32_t ipDword(const std::string& text) { return platform::ipv4DwordFromText(text).value_or(0); }

}  // namespace

// priority_ is built from ports_.bindings, so ports_ must stay declared before it in the class. It
// also keeps a reference to this table, which is why the table cannot be copied.
AdapterTable::AdapterTable(Ports ports)
    : ports_(std::move(ports)), priority_(ports_.bindings, *this) {}

int AdapterTable::indexOf(const AdapterEntry* entry) const {
  // Compares addresses without reading through the pointer; a slot beyond the count gives -1
  // although it lies in the array.
  for (size_t i = 0; i < count(); ++i) {
    if (&entries_[i] == entry) return static_cast<int>(i);
  }
  return -1;
}

void AdapterTable::resetCount() {
  // The entries stay in memory but are no longer reachable by count, so the next enumeration finds
  // no previous adapters and sets up each one as new.
  count_.store(0);
  primary_.store(nullptr);
}

void AdapterTable::discover() {
  enumerateAdapters();
  for (size_t i = 0; i < count(); ++i) refreshAdapter(entries_[i]);
  classifyBuiltIn();
  ports_.trace.add("adapter", "found " + std::to_string(count()));
  // Traced last, because a line shows the refreshed link state and the settled built-in mark.
  for (size_t i = 0; i < count(); ++i) traceEntry("slot", i);
}

// ---- Enumeration

void AdapterTable::enumerateAdapters() {
  // The old entries by value: a kept adapter takes its whole state along, even when its
  // slot moves.
  const std::vector<AdapterEntry> previous(entries_.begin(), entries_.begin() + static_cast<long>(count()));
  // Emptied only after the copy above is taken. While the slots are refilled, other threads and
  // priority_.query see just the adapters added so far.
  count_.store(0);
  primary_.store(nullptr);
  for (uint32_t index = 0; count() < kMaxAdapters && index < kMaxBindingIndex; ++index) {
    if (takeBinding(index, previous) == Binding::failed) break;
  }
  // Reached however the loop ended, even when no adapter was found.
  ports_.driver.registerEvents();
}

// Turns one driver binding into the entry at slot count(). Only failed ends the enumeration; a
// dropped binding uses up its index but not the slot, so with binding 1 dropped, bindings 0 and 2
// land in slots 0 and 1.
AdapterTable::Binding AdapterTable::takeBinding(uint32_t index, std::span<const AdapterEntry> previous) {
  uint8_t payload[4];
  std::memcpy(payload, &index, 4);
  const auto reply = ports_.driver.request({}, driver::kQueryBinding, payload);
  if (!reply) return Binding::failed;
  const std::span<const uint8_t> bytes(*reply);
  // The reply holds byte offsets to its texts: the dword at 4 leads to the device name, the one at
  // 12 to the description.
  const auto name = driver::terminatedUtf16leAt(bytes, dwordAt(bytes, 4));
  const auto description = driver::terminatedUtf16leAt(bytes, dwordAt(bytes, 12));
  // A binding whose texts lie outside the reply is not an adapter we can name; its
  // index is used up like a dropped adapter's.
  if (!name || !description || name->size() < 9) return Binding::dropped;

  const size_t slot = count();
  AdapterEntry& entry = entries_[slot];
  Binding result = Binding::added;
  // Both texts must match, so a different device under a known name is set up as new. A kept
  // adapter skips the filters below, having passed them when it was added.
  auto same = std::find_if(previous.begin(), previous.end(), [&](const AdapterEntry& e) {
    return e.deviceName.equals(*name) && e.description.equals(*description);
  });
  if (same != previous.end()) {
    entry = *same;
    result = Binding::kept;
  } else {
    // Stored before the medium query, because queryDword addresses the driver by the entry's
    // device name.
    entry.deviceName = *name;
    entry.wireless = 0;
    // If the driver does not answer, the adapter is neither dropped nor marked wireless, and is
    // treated as wired.
    if (const auto medium = queryDword(entry, driver::kOidGenPhysicalMedium)) {
      if (*medium == driver::kMediumWirelessLan) entry.wireless = 1;
      if (*medium == driver::kMedium1394 || *medium == driver::kMediumNative80211) return Binding::dropped;
    }
    // Upper case makes the search ignore case: "Bluetooth Device" is found as "BLUETOOTH DEVICE".
    const std::string shout = upper(*description);
    if (contains(shout, "BLUETOOTH") || contains(shout, "BLUE TOOTH")) return Binding::dropped;
    entry.pnpInstanceId = readPnpInstanceId(*name);
    if (startsWith(entry.pnpInstanceId.get(), kExcludedPnpPrefix)) return Binding::dropped;
    setUpNewEntry(entry, *description);
  }
  // Runs for kept entries too, so a mark that classifyBuiltIn removed earlier is set again here
  // and has to be settled anew. For new entries it must follow setUpNewEntry, which clears the
  // mark.
  if (startsWith(entry.pnpInstanceId.get(), kBuiltInPnpPrefix)) entry.builtIn = 1;
  // The count is raised before the priority query, which looks only at counted entries and would
  // not know this one otherwise. Until here a dropped binding may have written to the slot, which
  // the next binding overwrites.
  count_.store(slot + 1);
  // The answer covers the adapters added so far, so a later one may take over. If the binding
  // order is B, A and A is added first, A becomes primary, then B replaces it.
  if (priority_.query(entry) == 1) primary_.store(&entry);
  return result;
}

// Resets a slot for an adapter not seen before. The device name, wireless mark and PnP identifier
// are already set by takeBinding and must not be cleared here; a new entry field that describes
// the device or its connection needs a reset here, or it keeps the slot's earlier value.
void AdapterTable::setUpNewEntry(AdapterEntry& entry, const std::string& description) {
  entry.description = description;
  entry.statusText = ports_.text ? ports_.text(kMsgInUse) : std::string();
  entry.suspended = 0;
  entry.profileInEffect = 0;
  entry.builtIn = 0;
  entry.timerArmed = 0;
  entry.powerSaving = 0;
  entry.commandRunning = 0;
  entry.userStopped = 0;
  entry.encryption = 0;
  entry.applyRepeat = 0;
  entry.constructedSsid.clear();
  entry.lastAppliedName.clear();
  entry.profileName.clear();
  entry.ssid.clear();
  // A new adapter in a slot starts from nothing of the slot's earlier adapter: its live
  // and engine fields would describe another device (the rest is refreshed at once).
  entry.applying = 0;
  entry.tcpipInProgress = 0;
  entry.lostTick = 0;
  entry.timerStart = 0;
  entry.applyMode = 0;
  entry.indicated = 0;
  entry.connected = 0;
  entry.adHoc = 0;
  entry.privacy = 0;
  entry.constructAdhoc = 0;
  entry.keyData.clear();
  entry.keyIndex = 0;
  entry.authMode = 0;
  entry.rssi = -1;
}

std::string AdapterTable::readPnpInstanceId(const std::string& deviceName) {
  const std::string path = std::string(kNetworkClassKey) + adapterGuid(deviceName) + "\\Connection";
  // An identifier that cannot be read comes back empty: it then matches neither PnP prefix, and
  // DevicePriority assigns it no binding path.
  return readMachineText(path, "PnpInstanceID", kPnpIdBytes);
}

std::string AdapterTable::readMachineText(const std::string& path, const char* value, size_t maxBytes) {
  using namespace platform;
  HKEY key = 0;
  if (ports_.registry.openKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // A zeroed buffer one byte larger than accepted: a text stored without its NUL (or a
  // REG_MULTI_SZ, whose first string ends at the first NUL) reads as terminated.
  std::vector<char> buffer(maxBytes + 1, 0);
  // In and out parameter: it tells the query how much it may write, one byte less than the buffer,
  // so the last zero survives.
  uint32_t size = static_cast<uint32_t>(maxBytes);
  const LSTATUS rc = ports_.registry.queryValue(key, value, nullptr, reinterpret_cast<uint8_t*>(buffer.data()), &size);
  ports_.registry.closeKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer.data(), ::strnlen(buffer.data(), maxBytes)) : std::string();
}

// Counts the marked adapters of each kind first; where a kind has no more than one, its marks stay
// as enumeration set them.
void AdapterTable::classifyBuiltIn() {
  const size_t n = count();
  size_t wired = 0, wireless = 0;
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].builtIn == 0) continue;
    ++(entries_[i].wireless != 0 ? wireless : wired);
  }
  if (wired > 1) {
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].wireless != 0) continue;
      entries_[i].builtIn = first ? 1 : 0;
      first = false;
    }
  }
  if (wireless > 1) {
    bool found = false;
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].wireless == 0) continue;
      const bool intel = !found && contains(entries_[i].description.get(), "INTEL");
      entries_[i].builtIn = intel ? 1 : 0;
      found = found || intel;
    }
  }
}

// ---- Refresh

std::optional<uint32_t> AdapterTable::queryDword(const AdapterEntry& entry, uint32_t oid) {
  const auto value = ports_.driver.queryOid(entry.deviceName.get(), oid);
  // A reply too short for a dword is treated like a failed query, so callers have one case to
  // handle.
  if (!value || value->size() < 4) return std::nullopt;
  return dwordAt(*value, 0);
}

void AdapterTable::refreshAdapter(AdapterEntry& entry) {
  readIpInfo(entry);
  readLinkState(entry, true);
}

void AdapterTable::refreshAdapterQuick(AdapterEntry& entry) { readLinkState(entry, false); }

void AdapterTable::readLinkState(AdapterEntry& entry, bool touchConnected) {
  const std::string name = entry.deviceName.get();
  const auto radio = ports_.driver.request(name, driver::kQueryRadioState, {});
  // A failed request counts as powered on.
  if (radio && (radio->size() < 4 || dwordAt(*radio, 0) != 1)) {
    entry.connected = 0;
    entry.poweredOn = 0;
    entry.rssi = -1;
    return;
  }
  entry.poweredOn = 1;
  entry.linkSpeed = 0;
  entry.rssi = -1;
  if (touchConnected) {
    entry.connected = 0;
    // An empty optional does not equal 0, so a failed query leaves the adapter disconnected.
    if (queryDword(entry, driver::kOidGenMediaConnectStatus) == 0u) {
      entry.connected = 1;
      // NDIS reports link speed in units of 100 bit/s, so 54 Mbit/s arrives as 540000 and is
      // stored as 5400.
      if (const auto speed = queryDword(entry, driver::kOidGenLinkSpeed)) entry.linkSpeed = *speed / 100;
    }
    if (entry.wireless != 0) readWirelessDetails(entry);
    return;
  }
  // The quick path relies on the connected mark that matchIndications left, both for the details
  // read here and for the speed below.
  if (entry.wireless != 0) readWirelessDetails(entry);
  if (entry.connected != 0) {
    if (const auto speed = queryDword(entry, driver::kOidGenLinkSpeed)) entry.linkSpeed = *speed / 100;
  }
}

void AdapterTable::readWirelessDetails(AdapterEntry& entry) {
  const std::string name = entry.deviceName.get();
  // Bit set of bands: 1 for OFDM at 5 GHz, 2 for DS, 4 for OFDM at 2.4 GHz. DS alone is assumed
  // when the driver cannot list its types.
  uint32_t bands = 2;
  if (const auto types = ports_.driver.queryOid(name, driver::kOid80211NetworkTypesSupported)) {
    bands = 0;
    // A count of 10 or more is not believed and yields no types. Otherwise the reply's size limits
    // the loop: a count of 3 in a 12-byte reply gives two types, since the third would end at byte
    // 16.
    const uint32_t listed = types->size() >= 4 ? dwordAt(*types, 0) : 0;
    // The listed types follow the count; only those inside the reply are read.
    for (uint32_t i = 0; listed < 10 && i < listed && 4 + 4 * (i + 1) <= types->size(); ++i) {
      switch (dwordAt(*types, 4 + 4 * i)) {
        case driver::kNetworkTypeDs: bands |= 2; break;
        case driver::kNetworkTypeOfdm5: bands |= 1; break;
        case driver::kNetworkTypeOfdm24: bands |= 4; break;
        default: break;
      }
    }
  }
  const std::string description = entry.description.get();
  // For this model the driver's list is overridden with all three bits, 1 + 2 + 4.
  if (contains(description, "3945ABG") || contains(description, "3945 ABG")) {
    bands = 7;
  } else if (bands == 0) {
    bands = 2;
  }
  entry.supportedBands = bands;

  const auto wpa = ports_.driver.request(name, driver::kQueryWpaSupport, {});
  entry.wpaSupported = wpa && wpa->size() >= 4 ? dwordAt(*wpa, 0) : 0;

  // What follows describes a live connection. For a disconnected adapter the earlier name, mode
  // and channel remain in the entry.
  if (entry.connected == 0) return;
  if (const auto ssid = ports_.driver.queryOid(name, driver::kOid80211Ssid); ssid && ssid->size() >= 4) {
    // The smallest of the stated length, the 32 bytes an SSID may have and the bytes present: a
    // stated 40 in a 24-byte reply gives 20.
    const size_t length = std::min<size_t>({dwordAt(*ssid, 0), 32, ssid->size() - 4});
    entry.ssid = std::string(reinterpret_cast<const char*>(ssid->data() + 4), length);
  } else {
    entry.ssid.clear();
  }
  if (const auto mode = queryDword(entry, driver::kOid80211InfrastructureMode)) {
    entry.adHoc = *mode == driver::kModeIbss ? 1 : 0;
  }
  const auto config = ports_.driver.queryOid(name, driver::kOid80211Configuration);
  if (config && config->size() >= 16) {
    // The dword at offset 12 is the frequency in kHz, from which the channel is derived; without
    // it the channel is 0.
    entry.frequencyKHz = dwordAt(*config, 12);
    entry.channel = channelFromFrequency(entry.frequencyKHz);
  } else {
    entry.channel = 0;
  }
  entry.networkType = queryDword(entry, driver::kOid80211NetworkTypeInUse).value_or(0);
  // Signal strength is a negative number sent as an unsigned dword: 0xFFFFFFC4 becomes -60. On
  // failure the -1 set by readLinkState stays.
  if (const auto rssi = queryDword(entry, driver::kOid80211Rssi)) entry.rssi = static_cast<int32_t>(*rssi);
}

bool AdapterTable::readIpInfo(AdapterEntry& entry) {
  const std::string name = entry.deviceName.get();
  std::vector<platform::IpAdapterInfo> adapters;
  bool found = false;
  if (ports_.ipHelper.getAdaptersInfo(adapters) == platform::ERROR_SUCCESS) {
    auto it = std::find_if(adapters.begin(), adapters.end(), [&](const platform::IpAdapterInfo& a) {
      // The helper's adapter name is looked for inside the longer driver device name. An empty
      // name is ruled out because it would be found in any text.
      return !a.adapterName.empty() && contains(name, a.adapterName);
    });
    if (it != adapters.end()) {
      found = true;
      const platform::IpAddressText first = it->addresses.empty() ? platform::IpAddressText{} : it->addresses[0];
      entry.ipAddress = ipDword(first.address);
      entry.configuredIp = entry.ipAddress.load();
      entry.subnetMask = ipDword(first.mask);
      entry.dhcp = it->dhcpEnabled ? 1 : 0;
      // A fixed address may be configured without being active. Then ipAddress stays 0, and
      // configuredIp takes the address stored in the registry if there is one.
      if (!it->dhcpEnabled && entry.ipAddress == 0u) {
        const std::string stored = readStoredIpAddress(name);
        if (!stored.empty()) entry.configuredIp = ipDword(stored);
      }
      entry.gateway = it->gateways.empty() ? 0u : ipDword(it->gateways[0].address);
      platform::IpPerAdapterInfo perAdapter;
      // If this query fails, the DNS server from the last refresh is kept.
      if (ports_.ipHelper.getPerAdapterInfo(it->index, perAdapter) == platform::ERROR_SUCCESS) {
        entry.dnsServer = perAdapter.dnsServers.empty() ? 0u : ipDword(perAdapter.dnsServers[0]);
      }
    }
  }
  entry.dnsAuto = dnsIsAutomatic(ports_.registry, entry) ? 1 : 0;
  return found;
}

std::string AdapterTable::readStoredIpAddress(const std::string& deviceName) {
  const std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + adapterGuid(deviceName) + "\\Parameters\\Tcpip";
  return readMachineText(path, "IPAddress", kStoredIpBytes);
}

// ---- Indications

size_t AdapterTable::matchIndications(uint32_t recordCount, std::span<const uint8_t> records) {
  const size_t n = count();
  for (size_t i = 0; i < n; ++i) entries_[i].indicated = 0;
  // Whole records only: a claimed 3 records in 600 bytes gives 2, as each takes 258.
  const size_t usable = std::min<size_t>(recordCount, records.size() / kIndicationRecordBytes);
  std::vector<std::string> names(usable);
  for (size_t r = 0; r < usable; ++r) {
    names[r] = driver::utf8FromUtf16le(records.subspan(r * kIndicationRecordBytes + 2, 256), kDeviceNameUnits);
  }
  size_t result = n + kNoIndex;
  for (size_t i = 0; i < n; ++i) {
    AdapterEntry& entry = entries_[i];
    const std::string name = entry.deviceName.get();
    for (size_t r = 0; r < usable; ++r) {
      // The record's name needs only to begin with the entry's device name. The first such record
      // decides for the entry, and later ones are passed over.
      if (!startsWith(names[r], name)) continue;
      entry.indicated = 1;
      result = i;
      const uint8_t state = records[r * kIndicationRecordBytes];
      const auto media = queryDword(entry, driver::kOidGenMediaConnectStatus);
      // The driver's current media status wins over the record, whose state byte counts only when
      // the query fails or answers something other than 0 or 1.
      entry.connected = media == 0u ? 1 : media == 1u ? 0 : (state != 0 ? 1 : 0);
      break;
    }
  }
  return result;
}

// ---- Trace

void AdapterTable::traceEntry(const char* what, size_t index) {
  const AdapterEntry& e = entries_[index];
  std::string line = std::string(what) + " " + std::to_string(index) + ": " + (e.wireless != 0 ? "wireless" : "wired") +
                     (e.builtIn != 0 ? " built-in" : "") + (primary() == &e ? " primary" : "") + " \"" +
                     e.description.get() + "\" " + (e.poweredOn == 0 ? "off" : e.connected != 0 ? "connected" : "disconnected");
  if (e.connected != 0) line += " " + ipText(e.ipAddress) + (e.dhcp != 0 ? " dhcp" : " fixed");
  if (e.wireless != 0 && e.connected != 0) {
    line += " ssid=\"" + e.ssid.get() + "\" channel=" + std::to_string(e.channel.load()) + (e.adHoc != 0 ? " ad-hoc" : "");
  }
  ports_.trace.add("adapter", line);
}

}  // namespace qrv::netconfig
