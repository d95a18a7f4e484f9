/*
 * Applies an adapter's wireless settings through the driver channel and reports progress as status
 * texts and trace lines. setNetwork is the main path: it wakes a parked radio, settles the ad hoc
 * cases, sets mode, authentication, encryption and SSID in that order, then lets joined confirm
 * the result. The sets go through setRaw, which traces each with its outcome; for keys the trace
 * holds the index and length, not the bytes. restartRadio, releaseRadio and parkOnVirtualNetwork
 * act on the radio apart from any join. The calls sleep or wait for seconds, so they hold up the
 * thread that makes them.
 */
#include "driver/wireless_control.h"

#include "driver/bssid_list.h"
#include "driver/ndis_oids.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace qrv::driver {

namespace {
// Catalogue messages.
constexpr int kMsgSetting = 12;
constexpr int kMsgRetrySetting = 13;
constexpr int kMsgSetError = 15;
constexpr int kMsgJoinFailed = 17;
constexpr int kMsgAdhocExists = 72;
constexpr int kMsgAdhocNotFound = 73;

// Waits, in milliseconds.
constexpr uint32_t kAdhocExistsWaitMs = 4000;
constexpr uint32_t kAdhocBuildWaitMs = 3000;
constexpr uint32_t kConnectWaitMs = 5000;
constexpr uint32_t kRestartWaitMs = 300;

constexpr size_t kSsidBytes = 32;
// The SSID value is a 4-byte length followed by a fixed 32-byte field, 36 bytes in total.
constexpr size_t kSsidValueBytes = 4 + kSsidBytes;
constexpr size_t kWepThrowAwayBytes = 5;
constexpr std::string_view kVirtualNetworkName = "!!QRV3 Virtual AP!!_1234567890";

const char* oidName(uint32_t oid) {
  switch (oid) {
    case kOidGenMediaConnectStatus: return "OID_GEN_MEDIA_CONNECT_STATUS";
    case kOid80211Bssid: return "OID_802_11_BSSID";
    case kOid80211Ssid: return "OID_802_11_SSID";
    case kOid80211InfrastructureMode: return "OID_802_11_INFRASTRUCTURE_MODE";
    case kOid80211AddWep: return "OID_802_11_ADD_WEP";
    case kOid80211Disassociate: return "OID_802_11_DISASSOCIATE";
    case kOid80211AuthenticationMode: return "OID_802_11_AUTHENTICATION_MODE";
    case kOid80211EncryptionStatus: return "OID_802_11_ENCRYPTION_STATUS";
    case kOid80211AddKey: return "OID_802_11_ADD_KEY";
    case kOid80211BssidList: return "OID_802_11_BSSID_LIST";
    default: return "OID";
  }
}

void putU32(uint8_t* at, uint32_t v) {
  // Lowest byte first, whatever the alignment of the target: 0x0000002D is written as 2D 00 00 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t u32At(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // the editor lets only digits through; anything else adds nothing
}

std::string hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

/// Key bytes held only as long as needed, wiped when they go.
struct KeyBytes {
  uint8_t bytes[32] = {};
  size_t length = 0;
  ~KeyBytes() {
    // Written through volatile so that the compiler cannot drop the wipe as a store to an object
    // about to vanish.
    volatile uint8_t* p = bytes;
    for (size_t i = 0; i < sizeof bytes; ++i) p[i] = 0;
  }
};
}  // namespace

WirelessControl::WirelessControl(Ports ports) : ports_(std::move(ports)) {}

// ---- Setting values, traced.

bool WirelessControl::setRaw(AdapterEntry& a, uint32_t oid, std::span<const uint8_t> value, std::string_view traced) {
  const bool ok = ports_.channel.setOid(a.deviceName.get(), oid, value.data(), static_cast<uint32_t>(value.size()));
  std::string line = "set " + std::string(oidName(oid));
  if (!traced.empty()) line += " " + std::string(traced);
  if (!ok) line += " failed";
  ports_.trace.add("wireless", line);
  return ok;
}

bool WirelessControl::setDword(AdapterEntry& a, uint32_t oid, uint32_t value) {
  uint8_t bytes[4];
  putU32(bytes, value);
  return setRaw(a, oid, bytes, "= " + std::to_string(value));
}

bool WirelessControl::setSsid(AdapterEntry& a, std::span<const uint8_t> name, bool traceName) {
  // Sent at full size with zeros after the name. The length field tells the driver how much
  // counts, so a name may itself contain zero bytes.
  std::array<uint8_t, kSsidValueBytes> value{};
  const size_t length = std::min(name.size(), kSsidBytes);
  putU32(value.data(), static_cast<uint32_t>(length));
  std::copy_n(name.begin(), length, value.begin() + 4);
  const std::string traced =
      traceName ? "\"" + std::string(reinterpret_cast<const char*>(name.data()), length) + "\""
                : "(" + std::to_string(length) + " random bytes)";
  return setRaw(a, kOid80211Ssid, value, traced);
}

int WirelessControl::failedSet(AdapterEntry& a) {
  ports_.status.setStatus(&a, kMsgSetError);
  return kFailure;
}

// ---- Joining or building a network.

int WirelessControl::setNetwork(AdapterEntry& a) {
  ports_.status.setStatus(&a, a.applyRepeat != 0 ? kMsgRetrySetting : kMsgSetting);
  // restartRadio leaves infrastructure mode and a random SSID behind, so it has to run before the
  // real settings are made below.
  if (a.powerSaving != 0) {
    restartRadio(a);
    if (ports_.status.isCurrent(&a) && ports_.showDisconnected) ports_.showDisconnected(a);
  }
  uint32_t mode = kModeInfrastructure;
  if (a.adHoc != 0) {
    mode = kModeIbss;
    // A result of 0 or more ends the operation here; -1 means that the ad hoc network still has to
    // be set up or joined.
    if (const int decided = adhocStep(a); decided >= 0) return decided;
  }
  // The SSID is set last because setting it makes the driver associate, using the mode,
  // authentication and key in force by then. The first set that fails ends the sequence, and the
  // earlier ones stay in effect.
  if (!setDword(a, kOid80211InfrastructureMode, mode)) return failedSet(a);
  if (!setDword(a, kOid80211AuthenticationMode, a.authMode)) return failedSet(a);
  if (!setEncryption(a)) return failedSet(a);

  const std::string ssid = a.ssid.get();
  // Reset before the SSID is set: a signal from an earlier connection would end the wait in joined
  // at once, while a reset after the set could lose the new one.
  if (auto connect = ports_.channel.connectEvent()) connect->reset();
  if (!setSsid(a, std::span(reinterpret_cast<const uint8_t*>(ssid.data()), ssid.size()), true)) return failedSet(a);

  // A network being built has no partner to connect to yet, so it gets a fixed wait and counts as
  // a success without the check in joined.
  if (a.adHoc != 0 && a.constructAdhoc != 0) {
    a.constructedSsid = ssid;
    ports_.clock.sleep(kAdhocBuildWaitMs);
    return kSuccess;
  }
  if (joined(a, ssid)) return kSuccess;
  // Outside exclusive mode, or without the callback, the failure is returned but the status text
  // stays as it was.
  const bool exclusive = ports_.exclusiveMode && ports_.exclusiveMode();
  if (exclusive) ports_.status.setStatus(&a, kMsgJoinFailed);
  return kFailure;
}

// Building needs the name to be free and joining needs it to be present. If a network to be built
// already exists, the text is left up for 4 seconds and the result is success without any setting
// changed; if one to be joined is missing, the result is failure. The other two combinations
// return -1.
int WirelessControl::adhocStep(AdapterEntry& a) {
  const bool found = findAdhoc(a);
  if (a.constructAdhoc != 0 && found) {
    ports_.status.setStatus(&a, kMsgAdhocExists);
    if (a.builtIn != 0 && ports_.demoteActive) ports_.demoteActive();
    ports_.clock.sleep(kAdhocExistsWaitMs);
    return kSuccess;
  }
  if (a.constructAdhoc == 0 && !found) {
    ports_.status.setStatus(&a, kMsgAdhocNotFound);
    return kFailure;
  }
  return -1;
}

bool WirelessControl::setEncryption(AdapterEntry& a) {
  uint32_t status = 0;
  switch (a.encryption.load()) {
    case 0: status = kEncryptionDisabled; break;
    case 1:
      status = kEncryptionWepEnabled;
      // The key goes in before the encryption status, so WEP is not switched on if adding the key
      // failed.
      if (!addWepKey(a)) return false;
      break;
    case 2: status = kEncryptionTkipEnabled; break;  // the key is the system's business
    default:
      ports_.trace.add("wireless", "encryption " + std::to_string(a.encryption.load()) + " unknown: not set");
      return false;
  }
  return setDword(a, kOid80211EncryptionStatus, status);
}

bool WirelessControl::addWepKey(AdapterEntry& a) {
  KeyBytes key;
  const std::string text = a.keyData.get();
  if (!text.empty()) {
    key.length = keyFromText(text, key.bytes);
  } else {
    // Without key text, five random bytes are sent as key 1, so the driver still gets a key of
    // valid WEP length. The adapter entry keeps the changed index.
    a.keyIndex = 1;
    key.length = kWepThrowAwayBytes;
    ports_.random.fill(key.bytes, key.length);
  }
  // The entry counts keys from 1 and the driver from 0: keyIndex 2 becomes 1 with the transmit bit
  // set.
  const uint32_t index = (a.keyIndex - 1u) | kTransmitKeyBit;
  const std::string traced = "index=" + hex32(index) + " key=" + std::to_string(key.length) + " bytes";
  if (a.wpaSupported != 0) {
    // NDIS_802_11_KEY: length, index, key length, BSSID (all), padding, RSC, key.
    std::vector<uint8_t> value(32 + key.length, 0);
    // The first field counts the whole value, header included: a 13-byte key gives 32 + 13 = 45.
    putU32(&value[0], static_cast<uint32_t>(value.size()));
    putU32(&value[4], index);
    putU32(&value[8], static_cast<uint32_t>(key.length));
    // Six FF bytes are the broadcast address, so the key is not tied to one access point.
    std::fill_n(value.begin() + 12, 6, 0xFF);
    std::copy_n(key.bytes, key.length, value.begin() + 32);
    const bool ok = setRaw(a, kOid80211AddKey, value, traced);
    std::fill(value.begin(), value.end(), 0);
    return ok;
  }
  // Nothing is sent, yet the step counts as done, so setEncryption goes on to set the status.
  if (a.keyIndex == 0) return true;
  // NDIS_802_11_WEP: length, index, key length, key.
  std::vector<uint8_t> value(12 + key.length, 0);
  putU32(&value[0], static_cast<uint32_t>(value.size()));
  putU32(&value[4], index);
  putU32(&value[8], static_cast<uint32_t>(key.length));
  std::copy_n(key.bytes, key.length, value.begin() + 12);
  const bool ok = setRaw(a, kOid80211AddWep, value, traced);
  std::fill(value.begin(), value.end(), 0);
  return ok;
}

bool WirelessControl::joined(AdapterEntry& a, std::string_view ssid) {
  if (auto connect = ports_.channel.connectEvent()) {
    // The result of the wait is ignored: after a signal or a timeout alike, the queries below
    // decide.
    connect->wait(kConnectWaitMs);
  } else {
    ports_.clock.sleep(kConnectWaitMs);
  }
  const std::string name = a.deviceName.get();
  const auto media = ports_.channel.queryOid(name, kOidGenMediaConnectStatus);
  if (!media || media->size() < 4) {
    ports_.trace.add("wireless", "query OID_GEN_MEDIA_CONNECT_STATUS failed");
    return false;
  }
  const uint32_t state = u32At(*media, 0);
  ports_.trace.add("wireless", "query OID_GEN_MEDIA_CONNECT_STATUS = " + std::to_string(state));
  // 0 means connected. The SSID is still compared afterwards, because the adapter may be connected
  // to another network.
  if (state != 0) return false;
  const auto reply = ports_.channel.queryOid(name, kOid80211Ssid);
  if (!reply || reply->size() < 4) {
    ports_.trace.add("wireless", "query OID_802_11_SSID failed");
    return false;
  }
  const size_t length = u32At(*reply, 0);
  const size_t available = std::min(reply->size() - 4, kSsidBytes);
  const std::string readBack(reinterpret_cast<const char*>(reply->data() + 4), std::min(length, available));
  ports_.trace.add("wireless", "query OID_802_11_SSID \"" + readBack + "\"");
  // The length as reported is compared too, because readBack has been cut to the bytes present: a
  // reply that claims 40 bytes does not pass as a 32-byte name.
  if (length != ssid.size() || readBack != ssid) return false;
  a.constructedSsid = readBack;
  return true;
}

// ---- Key text.

size_t WirelessControl::keyFromText(std::string_view text, uint8_t out[32]) {
  // The whole output is cleared first, since the hex loop below combines digits into it with OR.
  std::memset(out, 0, 32);
  if (text.empty()) return 0;
  // 5 and 13 are the WEP key sizes in bytes, so text of these lengths is taken as the key itself,
  // even when it consists of hex digits.
  if (text.size() == 5 || text.size() == 13) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  }
  const size_t digits = std::min<size_t>(text.size(), 64);
  for (size_t i = 0; i < digits; ++i) {
    // The even position fills the high half and the odd one the low half: "1A2" gives 1A 20 and a
    // length of 2, while 26 digits give 13 bytes.
    out[i / 2] = static_cast<uint8_t>(out[i / 2] | hexValue(text[i]) << (i % 2 == 0 ? 4 : 0));
  }
  return (digits + 1) / 2;
}

// ---- The ad hoc search.

bool WirelessControl::findAdhoc(AdapterEntry& a) {
  const auto reply = ports_.channel.queryOid(a.deviceName.get(), kOid80211BssidList);
  // A failed query counts as not found: building then goes ahead, while joining ends with the
  // not-found text.
  if (!reply) {
    ports_.trace.add("wireless", "query OID_802_11_BSSID_LIST failed");
    return false;
  }
  const std::vector<BssidItem> items = BssidList::parse(*reply);
  ports_.trace.add("wireless", "query OID_802_11_BSSID_LIST = " + std::to_string(items.size()) + " items");
  const std::string ssid = a.ssid.get();
  return std::any_of(items.begin(), items.end(), [&](const BssidItem& item) {
    // The wanted name needs to match only the beginning of the item's name: "lab" also finds
    // "lab2". Infrastructure networks of the same name are passed over.
    return item.infrastructureMode == kModeIbss && item.ssid.compare(0, ssid.size(), ssid) == 0 &&
           item.ssid.size() >= ssid.size();
  });
}

// ---- The radio.

void WirelessControl::restartRadio(AdapterEntry& a) {
  // Cleared whatever the outcome of the sets below, whose results are not checked, so the next
  // setNetwork does not restart the radio again on account of this flag.
  a.powerSaving = 0;
  a.lostTick = 0;
  setDword(a, kOid80211InfrastructureMode, kModeInfrastructure);
  std::array<uint8_t, kSsidBytes> name{};
  // Values from 1 to 31 are control characters, which a real network name is unlikely to consist
  // of. They would garble the trace, so setSsid is told to log just the count.
  for (uint8_t& b : name) b = static_cast<uint8_t>(ports_.random.inRange(1, 31));
  setSsid(a, name, false);
  ports_.clock.sleep(kRestartWaitMs);
}

bool WirelessControl::releaseRadio(AdapterEntry& a) {
  // The OID itself is the command; the four zero bytes carry no setting.
  const uint8_t nothing[4] = {};
  return setRaw(a, kOid80211Disassociate, nothing, "");
}

void WirelessControl::parkOnVirtualNetwork(AdapterEntry& a) {
  // The three sets run in order and none is checked, so a refused one does not stop the next. The
  // virtual name has 30 bytes and so passes through setSsid uncut.
  setDword(a, kOid80211InfrastructureMode, kModeInfrastructure);
  const uint8_t bssid[6] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  setRaw(a, kOid80211Bssid, bssid, "F0:F0:F0:F0:F0:F0");
  setSsid(a, std::span(reinterpret_cast<const uint8_t*>(kVirtualNetworkName.data()), kVirtualNetworkName.size()), true);
}

}  // namespace qrv::driver
