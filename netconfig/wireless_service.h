#pragma once
// Living beside the system's own wireless client (the WZCSVC service), which also
// configures wireless adapters: when the program manages the wireless network it takes
// its adapters away from the service (stop it, clear the per-interface flag by which the
// service manages an interface, start it again). Also the start-up's wait until the
// service is in a settled state.
//
// Bounds. The system leaves open how long a service may stay pending or a command may
// run; we never wait without end on the user-interface thread:
//  - a pending state is polled for at most kPendingBoundMs (30 s, the time the system's
//    own service manager gives a service to answer a control);
//  - a "net stop"/"net start" command is waited for at most kCommandBoundMs (60 s),
//    then ended, so no stray command lingers.
// When a bound is hit the release goes on with its next step and reports it, so that
// the caller can tell the user that the adapters may still be set by the other client.
// Everything else fails silently, as the service's absence is no fault of ours.
//
// The state changes and flags are traced on the "wzc" channel.

#include "platform/clock.h"
#include "platform/command_process.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/trace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::netconfig {

inline constexpr std::string_view kWirelessServiceName = "WZCSVC";
/// The per-interface key of the service, below HKEY_LOCAL_MACHINE; the GUID follows.
inline constexpr std::string_view kWzcInterfacesKey = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\";
/// "ControlFlags" bit: the service manages the interface.
inline constexpr uint32_t kWzcManagesFlag = 0x8000;

class WirelessService {
 public:
  static constexpr uint32_t kPendingBoundMs = 30000;
  static constexpr uint32_t kCommandBoundMs = 60000;

  /// How a release ended.
  enum class Release {
    done,           ///< the service was stopped (or was not there), the flags cleared, started again
    serviceStuck,   ///< the service stayed pending past the bound
    commandStuck,   ///< a fallback command did not end within the bound
  };

  /// Everything the take-over needs; references must outlive the object.
  struct Ports {
    platform::ServiceManager& services;
    platform::Clock& clock;
    platform::Registry& registry;
    platform::CommandProcesses& commands;
    platform::Trace& trace;
    /// The GUID names ("{...}") of the adapter table's wireless adapters, in table order.
    std::function<std::vector<std::string>()> wirelessGuids;
  };

  /// For the start-up's settle wait and isRunning alone (no take-over). Both ports must
  /// outlive the object.
  WirelessService(platform::ServiceManager& services, platform::Clock& clock);
  explicit WirelessService(Ports ports);

  /// Waits until the service is stopped, running or paused, polling every 300 ms (at
  /// most kPendingBoundMs); when the service cannot be opened, waits 3000 ms instead.
  /// Returns at once when the service manager cannot be opened.
  void waitUntilSettled();

  /// Whether the service runs, once it is settled; any failure, or a state still pending
  /// after the bound, gives false.
  bool isRunning();

  /// Whether the service runs and manages at least one of our wireless adapters (its
  /// interface's "ControlFlags" has bit 0x8000). An unreadable key or value counts as
  /// not managed. Needs the full Ports.
  bool managesOurAdapters();

  /// Takes our wireless adapters from the service: stops it (waiting while it is stop
  /// pending), clears bit 0x8000 of every wireless adapter's flags, starts it again.
  /// Without the manager or the service, runs "net stop wzcsvc" and "net start wzcsvc"
  /// around the clearing instead. Needs the full Ports.
  Release releaseAdapters();

  /// releaseAdapters inside the modal "Initializing..." window: `window` shows it, runs
  /// the work it is handed (50 ms after it opens) and closes. When the window could not
  /// run the work (it could not be made), the release runs without it.
  Release releaseWithProgress(const std::function<void(const std::function<void()>& work)>& window);

 private:
  /// Polls `service` every `pollMs` while `pending(state)`, up to kPendingBoundMs. False
  /// when a query fails or the bound is hit (`*stuck` set then).
  bool pollWhile(platform::Service& service, platform::ServiceStatus& status, uint32_t pollMs,
                 bool (*pending)(uint32_t state), bool* stuck);
  /// Clears the flag of every wireless adapter.
  void clearFlags();
  /// Reads the flags of one interface; false when the key or value cannot be read.
  bool readFlags(const std::string& guid, uint32_t& flags);
  /// Runs a "net" command 1000 ms from now, waited for within the bound; false when
  /// the bound was hit.
  bool runNet(std::string_view verb);
  void trace(const std::string& text);

  platform::ServiceManager& services_;
  platform::Clock& clock_;
  platform::Registry* registry_ = nullptr;
  platform::CommandProcesses* commands_ = nullptr;
  platform::Trace* trace_ = nullptr;
  std::function<std::vector<std::string>()> wirelessGuids_;
};

}  // namespace qrv::netconfig
