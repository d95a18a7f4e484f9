/*
 * Puts wireless adapters back on their preferred networks at a fixed interval, as long as the
 * service runs and the registry flag is set. A poll first collects candidates under the world
 * lock, then reads each one's flag without it, and then takes the lock again to decide and join.
 */
#include "sim/wireless_service.h"

#include "platform/service_manager.h"
#include "sim/registry_values.h"

#include <algorithm>

namespace qrv::sim {

void WirelessService::start() {
  // Each run posts the next one after its poll, so a second call to start() would add a second
  // chain of polls.
  world_.scheduler().post(world_.scenario().services.wzcPollMs, [this] {
    poll();
    start();
  });
}

// A value that cannot be read counts as not managed.
bool WirelessService::manages(const std::string& guid) {
  uint32_t flags = 0;
  RegistryValues values(world_.registry(), world_.trace());
  return values.readDword(wzcInterfaceKeyPath(guid), "ControlFlags", flags) && (flags & kWzcManagedFlag) != 0;
}

void WirelessService::poll() {
  if (services_.state("WZCSVC") != platform::kServiceRunning) return;
  std::vector<std::pair<size_t, std::string>> candidates;
  {
    World::Lock lock(world_);
    auto& adapters = world_.adaptersLocked();
    for (size_t a = 0; a < adapters.size(); ++a) {
      if (adapters[a].present && adapters[a].setup.wireless && !adapters[a].setup.wzcPreferred.empty()) {
        // The GUID is copied because it is used after the lock is released.
        candidates.emplace_back(a, adapters[a].setup.guid);
      }
    }
  }
  for (const auto& [a, guid] : candidates) {
    if (!manages(guid)) continue;
    World::Lock lock(world_);
    // The world may have changed between the two locks, so the state is looked at afresh. The
    // index still fits, because a removed adapter keeps its slot.
    SimAdapter& ad = world_.adaptersLocked()[a];
    const auto& preferred = ad.setup.wzcPreferred;
    const auto& nets = world_.networksLocked();
    // An ad hoc network built by an adapter does not count, even under a preferred name.
    const bool onPreferred = ad.network >= 0 && nets[static_cast<size_t>(ad.network)].builtBy < 0 &&
                             std::count(preferred.begin(), preferred.end(), nets[static_cast<size_t>(ad.network)].setup.ssid) > 0;
    if (onPreferred || !ad.present || ad.asleep) continue;
    for (const std::string& ssid : preferred) {
      const int n = world_.networkBySsidLocked(ssid);
      if (n < 0 || !nets[static_cast<size_t>(n)].setup.inRange) continue;
      // Already asked for: the driver keeps looking for it on its own.
      if (ad.wantSsid != ssid) world_.joinAsClientLocked(static_cast<int>(a), n, "the wireless service");
      // The first preferred network in range ends the search even when no join was needed, so
      // later names are not tried.
      break;
    }
  }
}

}  // namespace qrv::sim
