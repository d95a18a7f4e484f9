#pragma once
// The system's own wireless service, as it behaves while it runs: every poll it looks
// at each wireless interface whose "ControlFlags" (read from the registry each time)
// has bit 0x8000, and when something else has moved that interface off the service's
// preferred networks it puts it back on the first preferred network in range. That is
// the fight the program avoids by clearing the bit.

#include "sim/service_states.h"
#include "sim/world.h"

namespace qrv::sim {

inline constexpr uint32_t kWzcManagedFlag = 0x8000;

class WirelessService {
 public:
  WirelessService(World& world, ServiceStates& services) : world_(world), services_(services) {}

  /// Starts the periodic check.
  void start();
  /// One check now (also used by tests).
  void poll();

 private:
  bool manages(const std::string& guid);
  World& world_;
  ServiceStates& services_;
};

}  // namespace qrv::sim
