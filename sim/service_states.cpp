/*
 * Keeps a small state machine for each installed service. A start or stop puts the entry into a
 * pending state at once, and settle() later moves it to running or stopped, normally from an
 * action posted to the world's scheduler. The driver's start sleeps on its caller's thread instead
 * and settles there. Both paths hand settle() the generation number they took, which ties it to
 * the change that began it.
 */
#include "sim/service_states.h"

#include "platform/service_manager.h"
#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

using namespace qrv::platform;

// A service the scenario does not install gets no entry, which is how find() tells "not installed"
// from "stopped". Keys must be upper case here, because find() upper-cases the name it looks up.
ServiceStates::ServiceStates(World& world, const Scenario& scenario) : world_(world), scenario_(scenario) {
  if (scenario.services.wzcInstalled) {
    services_["WZCSVC"].state = scenario.services.wzcRunning ? kServiceRunning : kServiceStopped;
  }
  if (scenario.driver.installed) {
    services_["NDISQRV"].state = scenario.driver.started ? kServiceRunning : kServiceStopped;
  }
}

// The caller must hold mutex_ for the lookup and for as long as it uses the returned entry.
ServiceStates::Entry* ServiceStates::find(std::string_view name) {
  auto it = services_.find(wire::upper(name));
  return it == services_.end() ? nullptr : &it->second;
}

bool ServiceStates::installed(std::string_view name) {
  std::lock_guard lk(mutex_);
  return find(name) != nullptr;
}

uint32_t ServiceStates::state(std::string_view name) {
  std::lock_guard lk(mutex_);
  Entry* e = find(name);
  return e == nullptr ? 0 : e->state;
}

uint32_t ServiceStates::transitionMs(std::string_view name) {
  // Any other service gets the longer of its two times, so the result covers a stop as well as a
  // start: stopMs 2000 and startMs 3000 give 3000.
  return wire::upper(name) == "NDISQRV" ? scenario_.driver.startMs : std::max(scenario_.services.stopMs, scenario_.services.startMs);
}

void ServiceStates::setListener(std::function<void(const std::string&, uint32_t)> listener) {
  std::lock_guard lk(mutex_);
  listener_ = std::move(listener);
}

uint32_t ServiceStates::start(std::string_view name) {
  if (wire::upper(name) == "NDISQRV") return startDriver();
  std::lock_guard lk(mutex_);
  Entry* e = find(name);
  if (e == nullptr) return ERROR_SERVICE_DOES_NOT_EXIST;
  // Every state but stopped is refused with this code, a pending stop included.
  if (e->state != kServiceStopped) return ERROR_SERVICE_ALREADY_RUNNING;
  e->state = kServiceStartPending;
  const uint64_t generation = ++e->generation;
  const std::string key = wire::upper(name);
  world_.trace().add("service", key + " start pending");
  world_.scheduler().post(scenario_.services.startMs, [this, key, generation] { settle(key, generation, kServiceRunning); });
  return ERROR_SUCCESS;
}

uint32_t ServiceStates::startDriver() {
  uint64_t generation = 0;
  {
    std::lock_guard lk(mutex_);
    Entry* e = find("NDISQRV");
    if (e == nullptr) return ERROR_SERVICE_DOES_NOT_EXIST;
    if (e->state != kServiceStopped) return ERROR_SERVICE_ALREADY_RUNNING;
    e->state = kServiceStartPending;
    generation = ++e->generation;
  }
  // mutex_ is free again before the sleep, so other threads can read the pending state while this
  // caller blocks.
  world_.trace().add("service", "NDISQRV start pending");
  // A driver's start returns once the driver has loaded.
  world_.scheduler().clock().sleep(scenario_.driver.startMs);
  settle("NDISQRV", generation, kServiceRunning);
  return ERROR_SUCCESS;
}

uint32_t ServiceStates::stop(std::string_view name) {
  std::lock_guard lk(mutex_);
  Entry* e = find(name);
  if (e == nullptr) return ERROR_SERVICE_DOES_NOT_EXIST;
  // A service still in start pending cannot be stopped; it has to settle first.
  if (e->state != kServiceRunning && e->state != kServicePaused) return ERROR_SERVICE_NOT_ACTIVE;
  e->state = kServiceStopPending;
  const uint64_t generation = ++e->generation;
  const std::string key = wire::upper(name);
  world_.trace().add("service", key + " stop pending");
  world_.scheduler().post(scenario_.services.stopMs, [this, key, generation] { settle(key, generation, kServiceStopped); });
  return ERROR_SUCCESS;
}

void ServiceStates::settle(const std::string& name, uint64_t generation, uint32_t state) {
  std::function<void(const std::string&, uint32_t)> listener;
  {
    std::lock_guard lk(mutex_);
    Entry* e = find(name);
    // Only the latest change may settle the entry: if an action carries generation 3 and the entry
    // is at 4, it leaves without touching state or listener.
    if (e == nullptr || e->generation != generation) return;
    e->state = state;
    listener = listener_;
  }
  world_.trace().add("service", name + (state == kServiceRunning ? " running" : " stopped"));
  if (name == "NDISQRV") {
    World::Lock lock(world_);
    world_.setDriverRunningLocked(state == kServiceRunning);
  }
  // The copy is called with neither lock held, so a listener may call back into this class without
  // deadlocking on mutex_.
  if (listener) listener(name, state);
}

}  // namespace qrv::sim
