// Any values in a profile of the previous layout, its "Wireless" subkey and its key
// subkeys, as the previous version or a damaged store may leave them, next to a
// current profile: the conversion reads them within their limits, converts, deletes
// or keeps each old profile, never touches the current one, and never crashes.
//
// Input: records of [key index (1 byte), name index (1 byte), type (1 byte), length
// (1 byte), bytes]; the key index picks the profile key, "Wireless" or one of
// "Wireless\Configuration1" to "Configuration4", the name index a value name the
// conversion reads. Each run writes them inside a transaction that is rolled back, so
// runs do not meet and no disk sync is made.

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "profiles/profile_conversion.h"
#include "profiles/registry_layout.h"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace qrv::platform;
using namespace qrv::profiles;

namespace {

const char* const kKeys[] = {"old", "old\\Wireless", "old\\Wireless\\Configuration1", "old\\Wireless\\Configuration2",
                             "old\\Wireless\\Configuration4", "old\\Wireless\\Configuration0"};
const char* const kNames[] = {"nAutoIP", "nAutoDNS", "IPAddress", "SubNetMask", "GateWay", "PrimaryDNS",
                              "SecondaryDNS", "dwWirelessUse", "Infra", "Privacy", "SSID", "dwKeyNum", "Key",
                              "ProfileVer", "Order"};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

class View final : public ConversionProgressView {
 public:
  void setRange(uint32_t count) override { range = count; }
  void step() override { ++steps; }
  uint32_t parseAddress(std::string_view text) override { return parseDottedAddress(text); }
  uint32_t range = 0;
  uint32_t steps = 0;
};

struct Machine {
  Machine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrv-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    if (Registry::open(pattern, registry) != ERROR_SUCCESS) std::abort();
    if (DataProtection::open(pattern, protection) != DataProtection::OpenResult::ok) std::abort();
    conversion = std::make_unique<ProfileConversion>(ProfileConversion::Ports{
        .registry = *registry, .protection = *protection, .clock = clock, .trace = nullptr, .showPrompt = {},
        .showProgress = {}});
  }
  ~Machine() {
    conversion.reset();
    registry.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  VirtualClock clock;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<DataProtection> protection;
  std::unique_ptr<ProfileConversion> conversion;
};

void check(bool holds) {
  if (!holds) std::abort();
}

void setDword(Registry& reg, HKEY key, const char* name, uint32_t v) {
  reg.setValue(key, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine m;
  Registry& reg = *m.registry;
  if (reg.beginTransaction() != ERROR_SUCCESS) std::abort();
  HKEY root = 0, current = 0;
  reg.createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root);
  reg.createKey(root, "current", KEY_ALL_ACCESS, &current);
  reg.setValue(current, "ProfileVer", REG_SZ, reinterpret_cast<const uint8_t*>("3.0"), 4);
  setDword(reg, current, "Order", 5);
  reg.closeKey(current);
  for (size_t i = 0; i + 4 <= size;) {
    HKEY key = 0;
    reg.createKey(root, kKeys[data[i] % kKeyCount], KEY_ALL_ACCESS, &key);
    const char* name = kNames[data[i + 1] % kNameCount];
    const uint32_t type = data[i + 2] % 8;
    const size_t length = std::min<size_t>(data[i + 3], size - i - 4);
    reg.setValue(key, name, type, data + i + 4, static_cast<uint32_t>(length));
    reg.closeKey(key);
    i += 4 + length;
  }

  ProfileRecord record;
  const OldRead read = readOldProfile(reg, "old", parseDottedAddress, record);
  check(record.wireless.ssid.get().size() <= kOldSsidBytes && record.wireless.keyData.get().size() <= kOldKeyBytes);
  if (read == OldRead::read) {
    check(record.wireless.privacy == 0 || (record.wireless.keyIndex >= 1 && record.wireless.keyIndex <= 4));
  }

  View view;
  const ConversionReport report = m.conversion->convertAll(view);
  check(report.rootOpened);
  check(report.converted.size() + report.deleted.size() + report.kept.size() <= 1);
  check(view.steps == report.converted.size() && view.range == report.oldCount && report.oldCount <= 1);
  // An old profile without its network name or "Wireless" key is deleted, once the
  // conversion takes it for an old one: a "3.0" of any type in ProfileVer reads as the
  // current layout, as the list reads it, and such a key is left alone.
  if (report.oldCount == 1 && (read == OldRead::noSsid || read == OldRead::noWirelessKey)) {
    check(report.deleted.size() == 1);
  }
  if (!report.converted.empty()) {
    // The converted profile is ordered after the current one.
    HKEY key = 0;
    check(reg.openKey(root, "old", KEY_READ, &key) == ERROR_SUCCESS);
    uint32_t order = 0, length = 4;
    check(reg.queryValue(key, "Order", nullptr, reinterpret_cast<uint8_t*>(&order), &length) == ERROR_SUCCESS);
    check(order == 6);
    reg.closeKey(key);
  }
  reg.closeKey(root);
  reg.rollbackTransaction();
  return 0;
}
