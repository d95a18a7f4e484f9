#pragma once
// The service-manager port on the simulated notebook. A restricted user may connect
// and query but not start or stop.

#include "platform/service_manager.h"
#include "sim/service_states.h"

namespace qrv::sim {

class SimServiceManager final : public platform::ServiceManager {
 public:
  SimServiceManager(ServiceStates& states, bool administrator) : states_(states), administrator_(administrator) {}
  std::unique_ptr<platform::ServiceControlManager> openManager(uint32_t access, uint32_t* error) override;

 private:
  ServiceStates& states_;
  bool administrator_;
};

}  // namespace qrv::sim
