#pragma once
// Living beside the system's own wireless client (the WZCSVC service). So far: waiting
// at start-up until the service is in a settled state, and whether it runs.

#include "platform/clock.h"
#include "platform/service_manager.h"

#include <string_view>

namespace qrv::netconfig {

inline constexpr std::string_view kWirelessServiceName = "WZCSVC";

class WirelessService {
 public:
  /// Both ports must outlive the object.
  WirelessService(platform::ServiceManager& services, platform::Clock& clock);

  /// Waits until the service is stopped, running or paused, polling every 300 ms; when
  /// the service cannot be opened, waits 3000 ms instead. Returns at once when the
  /// service manager cannot be opened.
  void waitUntilSettled();

  /// Whether the service runs, once it is settled; any failure gives false.
  bool isRunning();

 private:
  /// Polls `service` every 300 ms until settled; false when a query fails.
  bool pollUntilSettled(platform::Service& service, platform::ServiceStatus& status);

  platform::ServiceManager& services_;
  platform::Clock& clock_;
};

}  // namespace qrv::netconfig
