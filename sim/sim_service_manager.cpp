/*
 * Hands out a manager, then service handles from it, which pass start, stop and status calls on to
 * one shared ServiceStates. Rights are checked in stages: both opens refuse a restricted user the
 * specific rights beyond connecting, enumerating and querying, and a service handle then allows
 * only the calls its own access bits cover. The handles hold no service state themselves, so two
 * of them on one service agree, and the ServiceStates must outlive them.
 */
#include "sim/sim_service_manager.h"

#include <string>

namespace qrv::sim {

using namespace qrv::platform;

namespace {

void setError(uint32_t* error, uint32_t value) {
  if (error != nullptr) *error = value;
}

class SimService final : public Service {
 public:
  SimService(ServiceStates& states, std::string name, uint32_t access)
      : states_(states), name_(std::move(name)), access_(access) {}

  bool queryStatus(ServiceStatus& out, uint32_t* error) override {
    // The error is written only on refusal here; a successful query leaves the caller's value as
    // it was.
    if ((access_ & kServiceQueryStatus) == 0) return setError(error, ERROR_ACCESS_DENIED), false;
    out.currentState = states_.state(name_);
    const bool pending = out.currentState == kServiceStartPending || out.currentState == kServiceStopPending;
    out.waitHintMs = pending ? states_.transitionMs(name_) : 0;
    return true;
  }

  bool start(uint32_t* error) override {
    if ((access_ & kServiceStart) == 0) return setError(error, ERROR_ACCESS_DENIED), false;
    const uint32_t rc = states_.start(name_);
    setError(error, rc);
    return rc == ERROR_SUCCESS;
  }

  bool stop(ServiceStatus& out, uint32_t* error) override {
    if ((access_ & kServiceStop) == 0) return setError(error, ERROR_ACCESS_DENIED), false;
    const uint32_t rc = states_.stop(name_);
    setError(error, rc);
    // Filled in whether or not the stop was accepted, so the caller sees the state that resulted.
    out.currentState = states_.state(name_);
    return rc == ERROR_SUCCESS;
  }

 private:
  ServiceStates& states_;
  std::string name_;
  uint32_t access_;
};

class SimScm final : public ServiceControlManager {
 public:
  SimScm(ServiceStates& states, bool administrator) : states_(states), administrator_(administrator) {}

  std::unique_ptr<Service> openService(std::string_view name, uint32_t access, uint32_t* error) override {
    if (!states_.installed(name)) return setError(error, ERROR_SERVICE_DOES_NOT_EXIST), nullptr;
    const uint32_t userRights = kServiceQueryConfig | kServiceQueryStatus;
    // The mask looks only at the low 16 bits, the service-specific rights. For a restricted user,
    // query status plus start leaves the start bit over and the open fails.
    if (!administrator_ && (access & ~userRights & 0xFFFF) != 0) return setError(error, ERROR_ACCESS_DENIED), nullptr;
    setError(error, ERROR_SUCCESS);
    return std::make_unique<SimService>(states_, std::string(name), access);
  }

 private:
  ServiceStates& states_;
  bool administrator_;
};

}  // namespace

std::unique_ptr<ServiceControlManager> SimServiceManager::openManager(uint32_t access, uint32_t* error) {
  const uint32_t userRights = kScManagerConnect | kScManagerEnumerateService;
  if (!administrator_ && (access & ~userRights & 0xFFFF) != 0) {
    setError(error, ERROR_ACCESS_DENIED);
    return nullptr;
  }
  setError(error, ERROR_SUCCESS);
  return std::make_unique<SimScm>(states_, administrator_);
}

}  // namespace qrv::sim
