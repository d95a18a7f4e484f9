/*
 * Rewrites profiles of the previous registry layout as keys of the current one, under the same
 * names. run() opens the progress window and convertAll() works inside it: survey() counts the old
 * keys and finds the largest order in use, then a second enumeration reads each old key into a
 * ProfileRecord and replace() swaps the key for it. The survey has to come first, because
 * converted profiles are numbered on from the order it finds. Wireless profiles that lack what a
 * conversion needs are deleted on the way.
 */
#include "profiles/profile_conversion.h"

#include "profiles/profile_key.h"
#include "profiles/registry_layout.h"

#include <cstring>
#include <optional>

namespace qrv::profiles {

using namespace qrv::platform;

namespace {

constexpr uint32_t kMaxOctet = 255;
constexpr size_t kFieldDigits = 3;

/// A key below an open key, closed when it goes.
class SubKey {
 public:
  // A closed parent or a failed open leaves handle_ at 0. The reads then give none and the
  // destructor closes nothing, so a caller may read from a key without testing isOpen().
  SubKey(Registry& registry, HKEY parent, std::string_view name, REGSAM access) : registry_(registry) {
    if (parent == 0 || registry.openChildKey(parent, name, access, &handle_) != ERROR_SUCCESS) handle_ = 0;
  }
  ~SubKey() {
    if (handle_ != 0) registry_.closeKey(handle_);
  }
  // A copy would close the same handle a second time.
  SubKey(const SubKey&) = delete;
  SubKey& operator=(const SubKey&) = delete;

  bool isOpen() const { return handle_ != 0; }
  HKEY handle() const { return handle_; }
  Registry& registry() const { return registry_; }

  /// A number of at most 4 bytes (zero-extended); none when it cannot be read.
  std::optional<uint32_t> dword(const char* name) const {
    // The zeroed buffer supplies the missing bytes of a shorter value: a single byte 05 reads as 5
    // on a little-endian machine. A value of more than 4 bytes fails the query.
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    if (handle_ == 0 || registry_.queryValue(handle_, name, nullptr, data, &size) != ERROR_SUCCESS) return {};
    uint32_t v = 0;
    std::memcpy(&v, data, sizeof v);
    return v;
  }
  /// A text of at most `maxBytes` bytes up to its first NUL; none when it cannot be read
  /// or is longer.
  std::optional<std::string> text(const char* name, uint32_t maxBytes) const {
    std::vector<uint8_t> data(maxBytes + 1, 0);
    uint32_t size = maxBytes + 1;
    if (handle_ == 0 || registry_.queryValue(handle_, name, nullptr, data.data(), &size) != ERROR_SUCCESS) return {};
    // With a limit of 32 the buffer holds 33 bytes. 32 characters pass with or without a NUL after
    // them; 33 characters fill the last byte with something other than NUL and are refused here,
    // and anything longer already fails the query.
    if (size > maxBytes && data[maxBytes] != 0) return {};  // no room left for the text's end
    return std::string(reinterpret_cast<const char*>(data.data()), ::strnlen(reinterpret_cast<const char*>(data.data()), maxBytes));
  }

 private:
  Registry& registry_;
  HKEY handle_ = 0;
};

bool setDword(Registry& reg, HKEY key, const char* name, uint32_t v) {
  uint8_t data[4];
  std::memcpy(data, &v, sizeof v);
  return reg.setValue(key, name, REG_DWORD, data, sizeof data) == ERROR_SUCCESS;
}

bool setBytes(Registry& reg, HKEY key, const char* name, uint32_t type, const void* bytes, size_t size) {
  return reg.setValue(key, name, type, static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size)) ==
         ERROR_SUCCESS;
}

/// Whether `ProfileVer` reads "3.0" (read as the list reads it).
bool isCurrentLayout(const SubKey& key) {
  // A version that is missing, unreadable or too long gives false, so such a key counts as old.
  constexpr uint32_t kVersionBytes = 8;
  const auto version = key.text(value::kProfileVer, kVersionBytes);
  return version && *version == kProfileVersion;
}

/// Whether subkey `name` opens and is a profile of the previous layout.
bool isOld(Registry& reg, HKEY root, std::string_view name) {
  // A key that does not open is not called old, so the conversion leaves it where it is.
  const SubKey key(reg, root, name, KEY_READ);
  return key.isOpen() && !isCurrentLayout(key);
}

/// An address text parsed into `target`; a text that cannot be read leaves it alone.
void readAddress(const SubKey& key, const char* name, const AddressParser& parse, uint32_t& target) {
  // The record was zeroed before, so an address that does not read stays 0.
  if (auto text = key.text(name, kOldAddressBytes)) target = parse(*text);
}

OldRead readOldWireless(const SubKey& profile, ProfileRecord& out) {
  netconfig::AdapterEntry& w = out.wireless;
  const SubKey wireless(profile.registry(), profile.handle(), old_value::kWirelessKey, KEY_READ);
  // This return and the one for the SSID leave the record partly filled; the caller must go by the
  // result and not use the record then.
  if (!wireless.isOpen()) return OldRead::noWirelessKey;
  w.adHoc = wireless.dword(old_value::kInfra).value_or(0) != 0 ? 1 : 0;
  w.networkType = kBandB;
  w.frequencyKHz = kDefaultFrequency;
  w.constructAdhoc = 0;
  const uint32_t privacy = wireless.dword(old_value::kPrivacy).value_or(0) != 0 ? 1 : 0;
  w.privacy = privacy;
  w.encryption = privacy;
  w.authMode = 0;
  const auto ssid = wireless.text(old_value::kSsid, kOldSsidBytes);
  if (!ssid) return OldRead::noSsid;
  w.ssid = *ssid;
  if (w.privacy == 1) {
    // WEP has keys 1 to 4; another index is taken as one that cannot be read.
    if (auto index = wireless.dword(old_value::kKeyNumber); index && *index < kOldKeyCount) {
      // The old index counts from 0 and the record's from 1: 3 becomes 4, while 4 fails the range
      // test and turns privacy off.
      w.keyIndex = *index + 1;
    } else {
      w.keyIndex = 0;
      w.privacy = 0;
    }
  }
  // Tested again because a bad index has just cleared privacy; without this the code would look
  // for a key numbered 0.
  if (w.privacy == 1) {
    // An old index of 2 is 3 by now and opens "Configuration3".
    const std::string configuration = std::string(old_value::kConfigurationKey) + std::to_string(w.keyIndex.load());
    const SubKey keyKey(profile.registry(), wireless.handle(), configuration, KEY_READ);
    // When the subkey did not open, this gives none as well, so one test covers a missing subkey
    // and a missing text.
    const auto keyText = keyKey.text(old_value::kKeyText, kOldKeyBytes);
    if (keyText) {
      w.keyData = *keyText;
    } else {
      w.privacy = 0;
    }
  }
  return OldRead::read;
}

/// The record's values of the current layout, as a save writes them, without
/// `Switch` and `Printer`.
bool writeValues(Registry& reg, HKEY key, const ProfileRecord& r, const DataProtection& protection) {
  const netconfig::AdapterEntry& w = r.wireless;
  // The && chain stops at the first write that fails, and the false result makes replace() give up
  // the whole transaction.
  bool ok = setDword(reg, key, value::kOrder, static_cast<uint32_t>(r.order)) &&
            setBytes(reg, key, value::kProfileVer, REG_SZ, kProfileVersion.data(), kProfileVersion.size() + 1) &&
            setDword(reg, key, value::kWireless, w.wireless);
  // A wired profile gets none of the wireless values, only the flag itself.
  if (ok && w.wireless == 1) {
    // Local copies, so that the pointer and the size handed to each write describe the same
    // string.
    const std::string ssid = w.ssid.get();
    const std::string keyText = w.keyData.get();
    std::vector<uint8_t> blob;
    // The order matters at the end of this chain: protect() fills blob, and && evaluates its
    // operands from left to right, so the blob's data and size are taken only after that. The key
    // text is stored in protected form only.
    ok = setDword(reg, key, value::kIbss, w.adHoc) && setDword(reg, key, value::kBand, w.networkType) &&
         setDword(reg, key, value::kDsConfig, w.frequencyKHz) &&
         setBytes(reg, key, value::kSsid, REG_SZ, ssid.c_str(), ssid.size() + 1) &&
         setDword(reg, key, value::kPrivacy, w.privacy) &&
         setDword(reg, key, value::kConstructAdhoc, w.constructAdhoc) &&
         setDword(reg, key, value::kAuth, w.authMode) && setDword(reg, key, value::kEncryption, w.encryption) &&
         setDword(reg, key, value::kKey, w.keyIndex) &&
         protection.protect(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size(), blob) &&
         setBytes(reg, key, value::kKeyData, REG_BINARY, blob.data(), blob.size());
  }
  const netconfig::TcpipSettings& t = r.tcpip;
  // These are written for wired and wireless profiles alike, with addresses of 0 where DHCP
  // supplies them.
  return ok && setDword(reg, key, value::kDhcpIp, t.dhcpIp) && setDword(reg, key, value::kDhcpDns, t.dhcpDns) &&
         setDword(reg, key, value::kIp, t.ip) && setDword(reg, key, value::kSubnet, t.subnet) &&
         setDword(reg, key, value::kGateway, t.gateway) && setDword(reg, key, value::kDns1, t.dns1) &&
         setDword(reg, key, value::kDns2, t.dns2);
}

}  // namespace

// Goes through the text once, gathering digits into value and storing a field at each dot. An
// empty text gives 0, and nothing is reported as malformed.
uint32_t parseDottedAddress(std::string_view text) {
  uint8_t octets[4] = {};
  size_t field = 0;
  size_t digits = 0;
  uint32_t value = 0;
  auto close = [&] {
    // A field has at most three digits, so value never exceeds 999 and cannot overflow; 300 is
    // stored as 255.
    octets[field] = static_cast<uint8_t>(value > kMaxOctet ? kMaxOctet : value);
    ++field;
    digits = 0;
    value = 0;
  };
  for (char c : text) {
    // Keeps close() inside the four octets: in "1.2.3.4.5" the fourth dot closes the last field
    // and the 5 is not read.
    if (field == 4) break;
    if (c == '.') {
      close();
    } else if (c >= '0' && c <= '9' && digits < kFieldDigits) {
      // A fourth digit is dropped, so "1234" counts as 123.
      value = value * 10 + static_cast<uint32_t>(c - '0');
      ++digits;
    }
  }
  // The last field has no dot to close it. A short text such as "10.1" ends here too and gives
  // 10.1.0.0.
  if (field < 4) close();
  uint32_t stored = 0;
  for (int i = 3; i >= 0; --i) stored = stored << 8 | octets[i];
  return stored;
}

OldRead readOldProfile(Registry& registry, std::string_view name, const AddressParser& parse, ProfileRecord& out) {
  // Clears whatever the caller's record held, so every value that is not read below keeps its
  // default.
  out = ProfileRecord{};
  out.name = std::string(name);
  out.order = 0;
  HKEY root = 0;
  if (registry.openKey(HKEY_USERS, kRootKeyPath, KEY_READ, &root) != ERROR_SUCCESS) return OldRead::notOpened;
  // The profile is used through its own handle from here on, so the root can be closed before the
  // outcome is tested, and no return path leaks it.
  const SubKey profile(registry, root, name, KEY_READ);
  registry.closeKey(root);
  if (!profile.isOpen()) return OldRead::notOpened;

  netconfig::TcpipSettings& t = out.tcpip;
  t.dhcpIp = profile.dword(old_value::kAutoIp).value_or(1);
  // nAutoIP 0 without nAutoDNS therefore ends with both flags at 1, and no address is read.
  if (auto dns = profile.dword(old_value::kAutoDns)) {
    t.dhcpDns = *dns;
  } else {
    t.dhcpIp = 1;  // the previous version wrote both flags or neither
    t.dhcpDns = 1;
  }
  if (t.dhcpIp == 0) {
    readAddress(profile, old_value::kIpAddress, parse, t.ip);
    readAddress(profile, old_value::kSubnetMask, parse, t.subnet);
    readAddress(profile, old_value::kGateway, parse, t.gateway);
  }
  if (t.dhcpDns == 0) {
    readAddress(profile, old_value::kPrimaryDns, parse, t.dns1);
    readAddress(profile, old_value::kSecondaryDns, parse, t.dns2);
  }
  out.wireless.wireless = profile.dword(old_value::kWirelessUse).value_or(0);
  // Only exactly 1 means wireless; a profile with 2 keeps that number but is finished here,
  // without its wireless values.
  if (out.wireless.wireless != 1) return OldRead::read;
  return readOldWireless(profile, out);
}

ProfileConversion::Answer ProfileConversion::ask() const {
  return ports_.showPrompt ? ports_.showPrompt() : Answer{};
}

ConversionReport ProfileConversion::run() {
  ConversionReport report;
  // Without a progress window there is nothing to run in, so the empty report goes back with
  // rootOpened false.
  if (!ports_.showProgress) return report;
  // The work writes into the local report by reference, which holds because showProgress is modal
  // and returns only after the work is done.
  ports_.showProgress([&](ConversionProgressView& view) { report = convertAll(view); });
  return report;
}

void ProfileConversion::survey(HKEY root, uint32_t& oldCount, uint32_t& largestOrder) const {
  Registry& reg = ports_.registry;
  oldCount = 0;
  largestOrder = 0;
  for (uint32_t index = 0;; ++index) {
    char name[kNameBufferBytes] = {};
    // Going in, size is the buffer's capacity; coming back, it is the length of the name.
    uint32_t size = sizeof name;
    const LSTATUS status = reg.enumKey(root, index, name, &size);
    if (status == ERROR_MORE_DATA) continue;  // longer than a profile name
    // The end of the list and any other failure both end the pass, with the counts reached so far.
    if (status != ERROR_SUCCESS) return;
    const SubKey key(reg, root, std::string_view(name, size), KEY_READ);
    if (!key.isOpen()) continue;
    if (!isCurrentLayout(key)) {
      ++oldCount;
      continue;
    }
    // Orders from kOrderAfterAll up are left out, so they do not push the converted profiles
    // behind them. With no usable order the result stays 0 and the first converted profile gets 1.
    if (auto order = key.dword(value::kOrder); order && *order < kOrderAfterAll && *order > largestOrder) {
      largestOrder = *order;
    }
  }
}

bool ProfileConversion::replace(HKEY root, const ProfileRecord& record) const {
  Registry& reg = ports_.registry;
  // The old key goes and the new one comes in one transaction: a step that fails rolls
  // both back and the old profile stays as it was.
  Registry::Transaction tx(reg);
  // The whole tree goes, not just the values, so the old "Wireless" subkey does not survive under
  // the new key.
  if (!tx.ok() || reg.deleteTree(root, record.name) != ERROR_SUCCESS) return false;
  HKEY key = 0;
  if (reg.createChildKey(root, record.name, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  const bool written = writeValues(reg, key, record, ports_.protection);
  // Closed whether or not the writes worked, and before the commit.
  reg.closeKey(key);
  return written && tx.commit() == ERROR_SUCCESS;
}

ConversionReport ProfileConversion::convertAll(ConversionProgressView& view) {
  Registry& reg = ports_.registry;
  ConversionReport report;
  HKEY root = 0;
  if (reg.openKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) {
    trace("conversion: the root key does not open");
    return report;
  }
  report.rootOpened = true;
  uint32_t largestOrder = 0;
  survey(root, report.oldCount, largestOrder);
  // The range is the survey's count, so it must be known before the first step.
  view.setRange(report.oldCount);
  // Holds the view by reference and must not outlive this call.
  const AddressParser parse = [&view](std::string_view text) { return view.parseAddress(text); };
  // Indexes are live: a deleted key moves the next one to its index, so the index only
  // moves on past a key that stays (converted, current, kept or unreadable).
  for (uint32_t index = 0;;) {
    char name[kNameBufferBytes] = {};
    uint32_t size = sizeof name;
    const LSTATUS status = reg.enumKey(root, index, name, &size);
    if (status == ERROR_MORE_DATA) {
      ++index;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    const std::string keyName(name, size);
    // A key converted earlier now reads as current, so meeting it again in the enumeration does
    // not convert it twice.
    if (!isOld(reg, root, keyName)) {
      ++index;
      continue;
    }
    ProfileRecord record;
    const OldRead read = readOldProfile(reg, keyName, parse, record);
    if (read == OldRead::noWirelessKey || read == OldRead::noSsid) {
      if (reg.deleteTree(root, keyName) == ERROR_SUCCESS) {
        report.deleted.push_back(keyName);
        trace("conversion: deleted \"" + keyName + "\" (" +
              (read == OldRead::noSsid ? "no SSID" : "no Wireless subkey") + ")");
        continue;  // the next key took this index
      }
      report.kept.push_back(keyName);
      trace("conversion: kept \"" + keyName + "\" (cannot be converted nor deleted)");
      ++index;
      continue;
    }
    // Only notOpened is left here: the key stays untouched and enters none of the report's lists.
    if (read != OldRead::read) {
      ++index;
      continue;
    }
    // largestOrder grows only after a successful rewrite, so a failure leaves no gap: with 4 as
    // the largest, a failed profile tries 5 and the next one gets 5.
    record.order = static_cast<int32_t>(largestOrder + 1);
    if (!replace(root, record)) {
      report.kept.push_back(keyName);
      trace("conversion: kept \"" + keyName + "\" (the rewrite failed)");
      ++index;
      continue;
    }
    ++largestOrder;
    report.converted.push_back(keyName);
    trace("conversion: converted \"" + keyName + "\" " + (record.wireless.wireless == 1 ? "wireless" : "wired") +
          " order=" + std::to_string(record.order));
    view.step();
    ports_.clock.sleep(kStepPauseMs);
    ++index;
  }
  reg.closeKey(root);
  ports_.clock.sleep(kClosePauseMs);
  return report;
}

void ProfileConversion::trace(const std::string& line) const {
  if (ports_.trace != nullptr) ports_.trace->add("profiles", line);
}

}  // namespace qrv::profiles
