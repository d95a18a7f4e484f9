#pragma once
// The service-manager port: open the service control manager and a service by name,
// query its state, start it and stop it. States, access rights and errors carry the
// system's numbers. Transitions take time: a start or stop first shows its pending
// state.

#include "platform/win_errors.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace qrv::platform {

// Service states.
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceStartPending = 2;
inline constexpr uint32_t kServiceStopPending = 3;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr uint32_t kServicePaused = 7;

// Manager access rights.
inline constexpr uint32_t kScManagerConnect = 0x0001;
inline constexpr uint32_t kScManagerEnumerateService = 0x0004;
inline constexpr uint32_t kScManagerAllAccess = 0xF003F;

// Service access rights.
inline constexpr uint32_t kServiceQueryConfig = 0x0001;
inline constexpr uint32_t kServiceQueryStatus = 0x0004;
inline constexpr uint32_t kServiceStart = 0x0010;
inline constexpr uint32_t kServiceStop = 0x0020;
inline constexpr uint32_t kServiceAllAccess = 0xF01FF;

/// A service's state as queryStatus reports it.
struct ServiceStatus {
  uint32_t currentState = kServiceStopped;
  uint32_t waitHintMs = 0;  ///< while pending: how long the transition may still take
};

/// An open service. Owned by its opener; not shared between threads.
class Service {
 public:
  virtual ~Service() = default;
  /// The current state; false (with `*error`) when it cannot be queried.
  virtual bool queryStatus(ServiceStatus& out, uint32_t* error) = 0;
  /// Starts a stopped service (it becomes start pending, then running). Fails with
  /// ERROR_SERVICE_ALREADY_RUNNING, ERROR_ACCESS_DENIED (no start right) and so on.
  virtual bool start(uint32_t* error) = 0;
  /// Sends the stop control (stop pending, then stopped); `out` receives the state
  /// right after. Fails with ERROR_SERVICE_NOT_ACTIVE when not running.
  virtual bool stop(ServiceStatus& out, uint32_t* error) = 0;
};

/// An open service control manager. Owned by its opener.
class ServiceControlManager {
 public:
  virtual ~ServiceControlManager() = default;
  /// Opens service `name` (case-blind) with `access`; null with `*error`
  /// (ERROR_SERVICE_DOES_NOT_EXIST, ERROR_ACCESS_DENIED) on failure.
  virtual std::unique_ptr<Service> openService(std::string_view name, uint32_t access,
                                               uint32_t* error) = 0;
};

/// The service manager port. Thread-safe.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  /// Opens the manager with `access`; null with `*error` (ERROR_ACCESS_DENIED for a
  /// right the user lacks) on failure.
  virtual std::unique_ptr<ServiceControlManager> openManager(uint32_t access, uint32_t* error) = 0;
};

}  // namespace qrv::platform
