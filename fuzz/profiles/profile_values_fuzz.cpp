// Any values in a profile key and in the root key, as another program or a damaged
// store may leave them: every reader of the store and every search either reads them
// or gives up, never crashes, and never yields a text longer than its field.
//
// Input: records of [name index (1 byte), type (1 byte), length (1 byte), bytes]; the
// name index picks a value name of the layout (or a marker in the root key). Each run
// writes them inside a transaction that is rolled back, so runs do not meet and no
// disk sync is made.

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace qrv::platform;
using namespace qrv::profiles;

namespace {

const char* const kNames[] = {
    "Order", "ProfileVer", "802.11NIC", "IBSS", "80211mode", "DSConfig", "SSID", "Privacy", "ConstructAdhoc",
    "Auth", "Encryption", "Key", "KeyData", "Switch", "DHCPIP", "DHCPDNS", "Ip", "Subnet", "Gateway", "Dns1",
    "Dns2", "Printer", "ActiveProfile80211", "CandidateProfile80211",
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

struct Machine {
  Machine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrv-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    if (Registry::open(pattern, registry) != ERROR_SUCCESS) std::abort();
    if (DataProtection::open(pattern, protection) != DataProtection::OpenResult::ok) std::abort();
    store = std::make_unique<ProfileStore>(ProfileStore::Ports{.registry = *registry, .protection = *protection,
                                                               .trace = nullptr, .adapters = {},
                                                               .manualSwitch = &manual, .messageText = {}});
  }
  ~Machine() {
    store.reset();
    registry.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<DataProtection> protection;
  std::atomic<uint32_t> manual{0};
  std::unique_ptr<ProfileStore> store;
};

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine m;
  Registry& reg = *m.registry;
  if (reg.beginTransaction() != ERROR_SUCCESS) std::abort();
  HKEY root = 0, key = 0;
  reg.createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root);
  reg.createKey(root, "p", KEY_ALL_ACCESS, &key);
  for (size_t i = 0; i + 3 <= size;) {
    const char* name = kNames[data[i] % kNameCount];
    const uint32_t type = data[i + 1] % 8;
    const size_t length = std::min<size_t>(data[i + 2], size - i - 3);
    const bool marker = data[i] % kNameCount >= kNameCount - 2;
    reg.setValue(marker ? root : key, name, type, data + i + 3, static_cast<uint32_t>(length));
    i += 3 + length;
  }
  reg.closeKey(key);
  reg.closeKey(root);

  qrv::netconfig::AdapterEntry a;
  a.wireless = size % 2;
  a.supportedBands = 7;
  a.builtIn = 1;
  a.connected = 1;
  ProfileRecord r;
  if (m.store->readForApply("p", a, r) == 0) {
    check(r.wireless.keyData.get().size() <= 31 && r.wireless.ssid.get().size() <= 32);
    check(r.tcpip.printer.size() <= 511);
  }
  ListValues l;
  m.store->readForList("p", a.kind(), l);
  check(l.ssid.size() <= 32);
  ProfileListEntry e{.name = "p", .isWireless = a.wireless};
  m.store->loadForEdit(e, a, r);
  std::string out;
  m.store->findSwitchCandidate(a, out, -1);
  m.store->isOffProfile(a);
  m.store->matchWiredProfile(a);
  check(a.profileName.get().size() <= 31);
  m.store->markers().readActive(out);
  check(out.size() <= 31);
  m.store->nextOrder(a.kind());
  reg.rollbackTransaction();
  return 0;
}
