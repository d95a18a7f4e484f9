/*
 * Translates between an adapter's simulated state and the byte structures a driver request
 * carries, in both directions. A query answers the OIDs that wired adapters have too and passes
 * the rest on only for wireless ones. A set is counted, compared with the configured faults,
 * decoded by the handler for its OID and traced once it succeeded. The state lives in the World,
 * so callers must hold its lock and pass a valid adapter index, which is not checked here.
 */
#include "sim/ndis_oids.h"

#include "platform/win_errors.h"
#include "sim/ndis_protocol.h"
#include "sim/wire.h"

#include <cstdio>

namespace qrv::sim {

using namespace qrv::platform;
using namespace qrv::sim::ndis;

namespace {

std::vector<uint8_t> dword(uint32_t v) {
  std::vector<uint8_t> out;
  wire::appendU32(out, v);
  return out;
}

// Channels from 34 up are taken as 5 GHz: 36 gives 5000000 + 180000 = 5180000 kHz. Below that, 6
// gives 2437000. Channel 14 is off the 5 MHz grid: the formula would give 2477000 instead of
// 2484000, hence its own case.
uint32_t frequencyKHz(uint32_t channel) {
  if (channel >= 34) return 5000000 + channel * 5000;
  if (channel == 14) return 2484000;
  return 2407000 + channel * 5000;
}

// The result has a fixed 36 bytes: a 4-byte length, then the name padded with zeros. "home"
// becomes the length 4, four characters and 28 zeros.
std::vector<uint8_t> ssidStruct(const std::string& ssid) {
  std::vector<uint8_t> out = dword(static_cast<uint32_t>(ssid.size()));
  out.insert(out.end(), ssid.begin(), ssid.end());
  out.resize(36, 0);
  return out;
}

// NDIS_802_11_CONFIGURATION: length, beacon period, ATIM window, DS config, FH config.
void appendConfiguration(std::vector<uint8_t>& out, uint32_t beacon, uint32_t channel) {
  for (uint32_t v : {32u, beacon, 0u, frequencyKHz(channel), 16u, 0u, 0u, 0u}) wire::appendU32(out, v);
}

// One NDIS_WLAN_BSSID_EX of kBssidItemBytes, without information elements.
void appendBssidItem(std::vector<uint8_t>& out, const ScanEntry& e) {
  // Items are appended behind the list's count and earlier items, so the padding below and the
  // offsets in the line comments are measured from here, not from the beginning of the buffer.
  const size_t start = out.size();
  wire::appendU32(out, static_cast<uint32_t>(kBssidItemBytes));
  out.insert(out.end(), e.bssid.begin(), e.bssid.end());
  out.insert(out.end(), 2, 0);
  const std::vector<uint8_t> ssid = ssidStruct(e.ssid);
  out.insert(out.end(), ssid.begin(), ssid.end());                    // 12: SSID
  wire::appendU32(out, e.privacy);                                    // 48
  wire::appendU32(out, static_cast<uint32_t>(e.rssi));                // 52
  wire::appendU32(out, e.networkType);                                // 56
  appendConfiguration(out, e.beaconPeriod, e.channel);                // 60
  wire::appendU32(out, e.adhoc ? 0 : 1);                              // 92
  const uint8_t rates[] = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
  out.insert(out.end(), std::begin(rates), std::end(rates));          // 96: supported rates
  // The 12 rates end at 108; zeros fill their 16-byte field so that the next length lands at 112.
  // That ends at 116, and the last resize brings the item to 120 bytes.
  out.resize(start + 112, 0);
  wire::appendU32(out, 0);                                            // 112: no IEs
  out.resize(start + kBssidItemBytes, 0);
}

// The highest band bit does not simply map to the highest type: bands 4 to 7 give 3, bands 2 and 3
// give 1, and bands 0 and 1 give 2.
uint32_t defaultNetworkType(uint32_t bands) { return (bands & 4) ? 3 : (bands & 2) ? 1 : 2; }

}  // namespace

const char* ndis::oidName(uint32_t oid) {
  switch (oid) {
    case kOidGenLinkSpeed: return "OID_GEN_LINK_SPEED";
    case kOidGenMediaConnectStatus: return "OID_GEN_MEDIA_CONNECT_STATUS";
    case kOidGenPhysicalMedium: return "OID_GEN_PHYSICAL_MEDIUM";
    case kOid8023CurrentAddress: return "OID_802_3_CURRENT_ADDRESS";
    case kOid80211Bssid: return "OID_802_11_BSSID";
    case kOid80211Ssid: return "OID_802_11_SSID";
    case kOid80211InfrastructureMode: return "OID_802_11_INFRASTRUCTURE_MODE";
    case kOid80211AddWep: return "OID_802_11_ADD_WEP";
    case kOid80211Disassociate: return "OID_802_11_DISASSOCIATE";
    case kOid80211AuthenticationMode: return "OID_802_11_AUTHENTICATION_MODE";
    case kOid80211BssidListScan: return "OID_802_11_BSSID_LIST_SCAN";
    case kOid80211EncryptionStatus: return "OID_802_11_ENCRYPTION_STATUS";
    case kOid80211AddKey: return "OID_802_11_ADD_KEY";
    case kOid80211BssidList: return "OID_802_11_BSSID_LIST";
    default: return nullptr;
  }
}

uint32_t NdisOids::queryLocked(int a, uint32_t oid, std::vector<uint8_t>& value) {
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  switch (oid) {
    case kOidGenLinkSpeed: value = dword(world_.linkSpeedLocked(ad)); return ERROR_SUCCESS;
    case kOidGenMediaConnectStatus: value = dword(ad.connected() ? 0 : 1); return ERROR_SUCCESS;
    case kOidGenPhysicalMedium:
      if (!ad.setup.medium) return ERROR_NOT_SUPPORTED;
      value = dword(*ad.setup.medium);
      return ERROR_SUCCESS;
    case kOid8023PermanentAddress:
    case kOid8023CurrentAddress: value.assign(ad.setup.mac.begin(), ad.setup.mac.end()); return ERROR_SUCCESS;
    default: break;
  }
  if (!ad.setup.wireless) return ERROR_NOT_SUPPORTED;
  return queryWirelessLocked(ad, oid, value);
}

uint32_t NdisOids::queryWirelessLocked(SimAdapter& ad, uint32_t oid, std::vector<uint8_t>& value) {
  // A negative index means no association. The OIDs below take that differently: BSSID, RSSI and
  // configuration fail, the SSID comes back with length 0, and the network type falls back to one
  // derived from the bands.
  const SimNetwork* net = ad.network >= 0 ? &world_.networksLocked()[static_cast<size_t>(ad.network)] : nullptr;
  switch (oid) {
    case kOid80211Bssid:
      if (net == nullptr) return ERROR_GEN_FAILURE;
      value.assign(net->setup.bssid.begin(), net->setup.bssid.end());
      return ERROR_SUCCESS;
    case kOid80211Ssid: value = ssidStruct(net != nullptr ? net->setup.ssid : std::string()); return ERROR_SUCCESS;
    case kOid80211InfrastructureMode: value = dword(ad.infraMode); return ERROR_SUCCESS;
    case kOid80211AuthenticationMode: value = dword(ad.authMode); return ERROR_SUCCESS;
    case kOid80211EncryptionStatus: value = dword(ad.encryptionStatus); return ERROR_SUCCESS;
    case kOid80211NetworkTypesSupported: {
      // A list given in the setup wins and keeps its order. Otherwise the types come from the band
      // bits: bands 3 gives the count 2, then types 1 and 2, 12 bytes in all.
      std::vector<uint32_t> types = ad.setup.networkTypes;
      if (!types.empty()) {
        value = dword(static_cast<uint32_t>(types.size()));
        for (uint32_t t : types) wire::appendU32(value, t);
        return ERROR_SUCCESS;
      }
      if (ad.setup.bands & 2) types.push_back(1);
      if (ad.setup.bands & 1) types.push_back(2);
      if (ad.setup.bands & 4) types.push_back(3);
      value = dword(static_cast<uint32_t>(types.size()));
      for (uint32_t t : types) wire::appendU32(value, t);
      return ERROR_SUCCESS;
    }
    case kOid80211NetworkTypeInUse:
      value = dword(net != nullptr ? net->setup.networkType : defaultNetworkType(ad.setup.bands));
      return ERROR_SUCCESS;
    case kOid80211Rssi:
      if (net == nullptr) return ERROR_GEN_FAILURE;
      value = dword(static_cast<uint32_t>(net->rssiNow));
      return ERROR_SUCCESS;
    case kOid80211Configuration:
      if (net == nullptr) return ERROR_GEN_FAILURE;
      value.clear();
      appendConfiguration(value, net->setup.beaconPeriod, net->setup.channel);
      return ERROR_SUCCESS;
    case kOid80211BssidList: value = bssidList(ad); return ERROR_SUCCESS;
    default: return ERROR_NOT_SUPPORTED;
  }
}

// The count comes first, then one fixed-size item per scan entry: two entries make 4 + 2 * 120 =
// 244 bytes, an empty scan only the count 0.
std::vector<uint8_t> NdisOids::bssidList(const SimAdapter& ad) const {
  std::vector<uint8_t> out = dword(static_cast<uint32_t>(ad.scan.size()));
  for (const ScanEntry& e : ad.scan) appendBssidItem(out, e);
  return out;
}

uint32_t NdisOids::setLocked(int a, uint32_t oid, std::span<const uint8_t> value) {
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  // Counted before anything can fail, so refused sets and those with an injected fault count too.
  // Each OID has its own count on each adapter: a fault with nth 2 hits the second set of its OID.
  const uint32_t count = ++ad.setCounts[oid];
  for (const SetFault& f : ad.setup.setFaults) {
    if (f.oid == oid && f.nth == count) {
      world_.trace().add("oid", "set " + std::string(oidName(oid) ? oidName(oid) : "?") + " on " + ad.setup.id + " fails (injected)");
      return ERROR_GEN_FAILURE;
    }
  }
  if (!ad.setup.wireless) return ERROR_NOT_SUPPORTED;
  const uint32_t rc = setWirelessLocked(a, oid, value);
  // Traced after the change, because traceSet reads the SSID from the adapter's new state rather
  // than from the value.
  if (rc == ERROR_SUCCESS) traceSet(ad, oid, value);
  return rc;
}

void NdisOids::traceSet(const SimAdapter& ad, uint32_t oid, std::span<const uint8_t> value) {
  const char* name = oidName(oid);
  std::string line = "set " + std::string(name != nullptr ? name : "?") + " on " + ad.setup.id;
  if (oid == kOid80211Ssid) {
    // The name only: a random name of the radio restart is shown by its length.
    const std::string ssid = ad.wantSsid ? *ad.wantSsid : std::string();
    bool printable = true;
    for (unsigned char c : ssid) printable = printable && c >= 0x20 && c < 0x7F;
    line += printable ? " \"" + ssid + "\"" : " (" + std::to_string(ssid.size()) + " unprintable bytes)";
  } else if (oid != kOid80211AddWep && oid != kOid80211AddKey && value.size() == 4) {
    line += " = " + std::to_string(*wire::u32(value, 0));
  }
  world_.trace().add("oid", line);  // key bytes never appear
}

uint32_t NdisOids::setWirelessLocked(int a, uint32_t oid, std::span<const uint8_t> value) {
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  switch (oid) {
    case kOid80211Bssid:
      if (value.size() < 6) return ERROR_INVALID_PARAMETER;
      ad.wantBssid = Mac{value[0], value[1], value[2], value[3], value[4], value[5]};
      return ERROR_SUCCESS;
    case kOid80211Ssid: return setSsidLocked(a, value);
    case kOid80211AddWep: return setWepLocked(ad, value);
    case kOid80211AddKey: return setKeyLocked(ad, value);
    case kOid80211Disassociate:
      ad.wantSsid.reset();
      ++ad.assocGeneration;
      world_.disassociateLocked(a, "disassociate");
      return ERROR_SUCCESS;
    case kOid80211BssidListScan: world_.requestScanLocked(a); return ERROR_SUCCESS;
    case kOid80211InfrastructureMode:
    case kOid80211AuthenticationMode:
    case kOid80211EncryptionStatus: return setDwordLocked(a, oid, value);
    default: return ERROR_NOT_SUPPORTED;
  }
}

// For the authentication mode and the encryption status, the range is tested before WPA support.
// On an adapter without WPA, encryption status 4 is therefore refused as not supported but 8 as an
// invalid parameter. A refused value leaves the adapter's modes as they were.
uint32_t NdisOids::setDwordLocked(int a, uint32_t oid, std::span<const uint8_t> value) {
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  const auto v = wire::u32(value, 0);
  if (!v) return ERROR_INVALID_PARAMETER;
  if (oid == kOid80211InfrastructureMode) {
    if (*v > 1) return ERROR_INVALID_PARAMETER;
    ad.infraMode = *v;
    // Setting the mode also drops the BSSID asked for earlier, so a caller that wants both has to
    // set the mode first.
    ad.wantBssid.reset();
  } else if (oid == kOid80211AuthenticationMode) {
    if (*v > 5) return ERROR_INVALID_PARAMETER;
    if (*v >= 3 && !ad.setup.wpa) return ERROR_NOT_SUPPORTED;
    ad.authMode = *v;
  } else {
    if (*v > 7) return ERROR_INVALID_PARAMETER;
    if (*v >= 4 && !ad.setup.wpa) return ERROR_NOT_SUPPORTED;
    ad.encryptionStatus = *v;
  }
  return ERROR_SUCCESS;
}

uint32_t NdisOids::setSsidLocked(int a, std::span<const uint8_t> value) {
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  const auto length = wire::u32(value, 0);
  // The full 36-byte structure is required even for a short name. With the length held to 32, the
  // copy below ends at byte 36 at most; length 0 is accepted as an empty name.
  if (value.size() < 36 || !length || *length > 32) return ERROR_INVALID_PARAMETER;
  ad.wantSsid = std::string(value.begin() + 4, value.begin() + 4 + *length);
  world_.startAssociationLocked(a);
  return ERROR_SUCCESS;
}

// NDIS_802_11_WEP: length, key index, key length, key bytes.
uint32_t NdisOids::setWepLocked(SimAdapter& ad, std::span<const uint8_t> value) {
  const auto length = wire::u32(value, 0);
  const auto index = wire::u32(value, 4);
  const auto keyLength = wire::u32(value, 8);
  // The order matters: the size is unsigned, so 12 is subtracted only after the key length at
  // bytes 8 to 11 was read. A 13-byte key needs 25 bytes in the value and a stated length of at
  // least 25.
  if (!length || !index || !keyLength || *keyLength == 0 || *keyLength > 32 ||
      value.size() - 12 < *keyLength || *length < 12 + *keyLength) {
    return ERROR_INVALID_PARAMETER;
  }
  // The low two bits of the index choose one of four slots and bit 31 makes that slot the transmit
  // key: 0x80000001 fills slot 1 and sets txKey to 1. Without bit 31 the transmit key stays as it
  // was.
  ad.keys[*index & 3].assign(value.begin() + 12, value.begin() + 12 + *keyLength);
  if (*index & 0x80000000u) ad.txKey = *index & 3;
  return ERROR_SUCCESS;
}

// NDIS_802_11_KEY: length, key index, key length, BSSID, padding, RSC, key bytes at 32.
uint32_t NdisOids::setKeyLocked(SimAdapter& ad, std::span<const uint8_t> value) {
  if (!ad.setup.wpa) return ERROR_NOT_SUPPORTED;
  const auto length = wire::u32(value, 0);
  const auto index = wire::u32(value, 4);
  const auto keyLength = wire::u32(value, 8);
  // The test for 32 bytes has to come before the subtraction, which would wrap for a shorter
  // value. A 32-byte key needs 64 bytes. The BSSID and the RSC are not looked at.
  if (!length || !index || !keyLength || value.size() < 32 || *keyLength == 0 || *keyLength > 32 ||
      value.size() - 32 < *keyLength || *length < 32 + *keyLength) {
    return ERROR_INVALID_PARAMETER;
  }
  ad.keys[*index & 3].assign(value.begin() + 32, value.begin() + 32 + *keyLength);
  if (*index & 0x80000000u) ad.txKey = *index & 3;
  return ERROR_SUCCESS;
}

}  // namespace qrv::sim
