#pragma once
// The notebook's services and their states: the system's wireless service "WZCSVC" and
// the driver's service "NdisQrv". Starting and stopping pass through the pending state
// for the scenario's time (a driver's start blocks its caller for that time, as a
// driver's start does); a started NdisQrv makes the device openable.

#include "sim/world.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace qrv::sim {

class ServiceStates {
 public:
  ServiceStates(World& world, const Scenario& scenario);

  /// Whether `name` (case-blind) is installed.
  bool installed(std::string_view name);
  /// The current state (kService* of service_manager.h); 0 when not installed.
  uint32_t state(std::string_view name);
  /// Begins a start; returns the error (0 when the start began). The driver's service
  /// starts as a driver does: the call blocks (on the clock) until it runs.
  uint32_t start(std::string_view name);
  /// Begins a stop; returns the error (0 when the stop began).
  uint32_t stop(std::string_view name);
  /// Milliseconds a pending state of `name` lasts.
  uint32_t transitionMs(std::string_view name);
  /// Called (outside the lock, on the notebook's thread) when a service reaches a
  /// settled state.
  void setListener(std::function<void(const std::string& name, uint32_t state)> listener);

 private:
  struct Entry {
    uint32_t state = 0;
    uint64_t generation = 0;
  };
  Entry* find(std::string_view name);
  uint32_t startDriver();
  void settle(const std::string& name, uint64_t generation, uint32_t state);

  World& world_;
  const Scenario& scenario_;
  std::mutex mutex_;
  std::map<std::string, Entry> services_;  // by upper-case name
  std::function<void(const std::string&, uint32_t)> listener_;
};

}  // namespace qrv::sim
