// The profile store's costs against a real registry store: listing 1000 stored
// profiles of a kind with their switching data (goal 20 ms), and saving one wireless
// profile with its 22 values and the active marker as one transaction with full sync
// (goal 5 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "profiles/profile_key.h"
#include "profiles/profile_store.h"

using namespace qrv::platform;
using namespace qrv::profiles;

namespace {

// Times listing and saving through a ProfileStore that works on a registry and a DataProtection
// opened in the same temporary directory. The listing benchmark has fill() store both kinds of
// profile, then walks all the names and reads each one for the wireless kind. The saving benchmark
// stores one profile and then saves it again on every pass. Setup happens before the loops, so it
// is not timed.
class Machine {
 public:
  Machine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    Registry::open(path_, reg_);
    DataProtection::open(path_, protection_);
    // The store is built on *reg_ and *protection_, so both have to be opened first. The remaining
    // ports are left null or empty.
    store_ = std::make_unique<ProfileStore>(ProfileStore::Ports{.registry = *reg_, .protection = *protection_,
                                                                .trace = nullptr, .adapters = {},
                                                                .manualSwitch = nullptr, .messageText = {}});
  }
  ~Machine() {
    // Goes in reverse order of construction: the store before the registry it works on, and the
    // registry before its directory.
    store_.reset();
    reg_.reset();
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ProfileStore& store() { return *store_; }
  Registry& reg() { return *reg_; }

 private:
  std::string path_;
  std::unique_ptr<Registry> reg_;
  std::unique_ptr<DataProtection> protection_;
  std::unique_ptr<ProfileStore> store_;
};

ProfileRecord wirelessRecord(const std::string& name) {
  ProfileRecord r;
  r.name = name;
  r.editMode = kEditNew;
  r.wireless.wireless = 1;
  r.wireless.ssid = "office";
  r.wireless.networkType = kBandG;
  // In kHz; this is channel 1, as (2412000 - 2407000) / 5000 = 1.
  r.wireless.frequencyKHz = 2412000;
  r.wireless.authMode = 4;
  r.wireless.encryption = 2;
  r.wireless.keyData = "quorvane-office-2006";
  r.autoSwitch = 1;
  r.tcpip.dhcpIp = 1;
  r.tcpip.dhcpDns = 1;
  return r;
}

// 1000 wireless and 1000 wired profiles, stored in one transaction.
void fill(Machine& m) {
  // Stays open across all 2000 saves and is committed once after them.
  Registry::Transaction tx(m.reg());
  for (int i = 0; i < 1000; ++i) {
    ProfileRecord w = wirelessRecord("wireless " + std::to_string(i));
    m.store().save(w);
    ProfileRecord e;
    e.name = "wired " + std::to_string(i);
    e.editMode = kEditNew;
    e.tcpip.ip = 0x1E00140A;
    m.store().save(e);
  }
  tx.commit();
}

void BM_ListProfilesOfAKind(benchmark::State& state) {
  Machine m;
  fill(m);
  for (auto _ : state) {
    // Opened inside the loop, so the cost of opening the root key counts towards each listing.
    const OpenKey root(m.reg(), {}, KEY_READ);
    uint32_t listed = 0;
    forEachProfileName(m.reg(), root, [&](const std::string& name) {
      ListValues v;
      // The 1 asks for wireless profiles. The walk meets 2000 names, and the wired half must not
      // come back as listed, which is why exactly 1000 are expected below.
      if (m.store().readForList(name, 1, v) == ListRead::listed) ++listed;
      return true;
    });
    if (listed != 1000) state.SkipWithError("not every profile was listed");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_ListProfilesOfAKind)->Unit(benchmark::kMillisecond);

void BM_SaveOneProfile(benchmark::State& state) {
  Machine m;
  ProfileRecord r = wirelessRecord("office");
  // Creates the profile before timing starts, so that every timed save replaces an existing one.
  m.store().save(r);
  r.editMode = kEditExisting | kEditActive;
  // The previous name equals the current one, so the timed saves involve no renaming.
  r.previousName = "office";
  for (auto _ : state) {
    if (m.store().save(r) != ProfileStore::SaveResult::saved) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveOneProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
