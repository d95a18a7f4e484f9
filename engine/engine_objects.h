#pragma once
// EngineObjects: the engine's objects of one program run, owned together. The main view
// builds them and holds them; every thread one of them starts holds them too for as long
// as its body runs (startHolding), so a thread that outlives a bounded stop at shutdown
// still finds everything it can reach alive, and the last holder to let go frees them
// all, in the reverse order of their building. The objects of the program that made the
// view (its options, adapter table, driver channel, catalogue, ports) outlive the view
// and are not held here.
//
// What the objects hand to the view itself passes a CallGate, which the view closes at
// shutdown; the objects never reach the view otherwise.

#include "engine/call_gate.h"
#include "platform/clock.h"
#include "platform/thread.h"

#include <functional>
#include <memory>
#include <string>

namespace qrv::platform {
class DataProtection;
class SystemRandomBytes;
}  // namespace qrv::platform
namespace qrv::profiles {
class ProfileStore;
}
namespace qrv::netconfig {
class DevicePriority;
class TcpipConfig;
}  // namespace qrv::netconfig
namespace qrv::driver {
class WirelessControl;
}

namespace qrv::engine {

class EngineState;
class ApplyWorker;
class WiredProbe;
class IpSupport;
class PowerSaving;
class MonitorLoop;

/// In the order of building; each may use the ones above it.
struct EngineObjects {
  std::shared_ptr<CallGate> viewGate = std::make_shared<CallGate>();
  std::shared_ptr<EngineState> state;
  std::shared_ptr<platform::DataProtection> protection;
  std::shared_ptr<profiles::ProfileStore> store;
  std::shared_ptr<netconfig::DevicePriority> priority;
  std::shared_ptr<platform::SystemRandomBytes> random;
  std::shared_ptr<ApplyWorker> worker;
  std::shared_ptr<driver::WirelessControl> wireless;
  std::shared_ptr<netconfig::TcpipConfig> tcpip;
  std::shared_ptr<WiredProbe> probe;
  std::shared_ptr<IpSupport> ipSupport;
  std::shared_ptr<PowerSaving> powerSaving;
  std::shared_ptr<MonitorLoop> monitor;

  EngineObjects() = default;
  EngineObjects(const EngineObjects&) = delete;
  EngineObjects& operator=(const EngineObjects&) = delete;
  /// Lets go of the objects in the reverse order of building.
  ~EngineObjects();
};

/// Starts `body` on a thread named `name` that holds `owner` (when it still exists) while
/// the body runs and lets go of it before the thread leaves its clock. `owner` empty: the
/// thread holds nothing (objects made without an owner, as in the engine's own tests).
std::shared_ptr<platform::Thread> startHolding(platform::Clock& clock, std::string name,
                                               const std::weak_ptr<const void>& owner, std::function<void()> body);

}  // namespace qrv::engine
