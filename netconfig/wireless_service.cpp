#include "netconfig/wireless_service.h"

namespace qrv::netconfig {

using namespace qrv::platform;

namespace {
constexpr uint32_t kPollMs = 300;
constexpr uint32_t kUnopenedWaitMs = 3000;

bool settled(uint32_t state) {
  return state == kServiceStopped || state == kServiceRunning || state == kServicePaused;
}
}  // namespace

WirelessService::WirelessService(ServiceManager& services, Clock& clock) : services_(services), clock_(clock) {}

bool WirelessService::pollUntilSettled(Service& service, ServiceStatus& status) {
  uint32_t error = 0;
  for (;;) {
    if (!service.queryStatus(status, &error)) return false;
    if (settled(status.currentState)) return true;
    clock_.sleep(kPollMs);
  }
}

void WirelessService::waitUntilSettled() {
  uint32_t error = 0;
  auto manager = services_.openManager(kScManagerEnumerateService, &error);
  if (!manager) return;
  auto service = manager->openService(kWirelessServiceName, kServiceAllAccess, &error);
  if (!service) {
    manager.reset();
    clock_.sleep(kUnopenedWaitMs);
    return;
  }
  ServiceStatus status;
  pollUntilSettled(*service, status);
}

bool WirelessService::isRunning() {
  uint32_t error = 0;
  auto manager = services_.openManager(kScManagerAllAccess, &error);
  if (!manager) return false;
  auto service = manager->openService(kWirelessServiceName, kServiceAllAccess, &error);
  if (!service) return false;
  ServiceStatus status;
  return pollUntilSettled(*service, status) && status.currentState == kServiceRunning;
}

}  // namespace qrv::netconfig
