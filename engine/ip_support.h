#pragma once
// IpSupport: the non-exclusive mode's help for a wireless adapter that another wireless
// client has put on a network. `start` (WM_USER+10, user-interface thread) looks for the
// stored wireless profile that fits the joined network, reads its TCP/IP settings,
// resolves a clash of fixed addresses with another adapter and hands the settings to a
// worker thread of its own; `run` (the worker's body) puts them on the adapter with the
// TCP/IP configuration. The wireless settings stay as the other client made them.
//
// The fitting profile: current layout, wireless, not building an ad hoc network, an
// `Order` (unsigned) not above the best so far, an `SSID` that begins with the joined
// network's name, `IBSS` equal to the adapter's `adHoc` and `80211mode` equal to its
// `networkType`. Of equal orders the one enumerated later wins. Every TCP/IP value but
// `Printer` is required: a missing one ends with status 11.
//
// One run per adapter. A request for an adapter whose run is still working waits: it is
// noted, several noted requests collapse into one, and when the run ends the `again`
// port hands it back to the user-interface thread (the main view posts WM_USER+10 again),
// so the new choice is made from the adapter's state at that time. Two runs therefore
// never write one adapter's entry at once, and the last network joined is the one whose
// settings end up on the adapter.
//
// Threads. `start` on the user-interface thread (it may run `resetToDhcp` there and wait
// for it); `run` on the worker. Workers are never killed: `stop` drops the noted requests,
// and waits for running workers within a bound; a worker left running holds the engine's
// objects (Ports::keepAlive) until it ends.

#include "engine/engine_state.h"
#include "engine/stop_wait.h"
#include "netconfig/tcpip_settings.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/trace.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qrv::engine {

/// An IP-support run: the apply request with the settings block it carries.
struct IpSupportRequest {
  ApplyRequest apply;
  netconfig::TcpipSettings tcpip;  ///< `adapterIndex` is not set
};

class IpSupport {
 public:
  /// What IP support uses; everything referenced must outlive it.
  struct Ports {
    EngineState& engine;
    platform::Registry& registry;
    platform::Clock& clock;
    platform::Trace& trace;
    /// TCP/IP's apply on the worker; its result is traced only.
    std::function<int(AdapterEntry&, const netconfig::TcpipSettings&)> applyTcpip;
    /// Puts another adapter back to DHCP, to its end, on the calling thread.
    std::function<bool(AdapterEntry&)> resetToDhcp;
    /// Hands a request that waited for a run back to the user-interface thread, which
    /// calls `start` for the adapter again. Any thread. Null: waiting requests are dropped.
    std::function<void(AdapterEntry&)> again;
    /// The owner window recorded in each request.
    uint32_t owner = 0;
    /// What each worker thread holds while it runs (engine/engine_objects.h); may be empty.
    std::weak_ptr<const void> keepAlive;
  };

  explicit IpSupport(Ports ports);
  ~IpSupport();
  IpSupport(const IpSupport&) = delete;
  IpSupport& operator=(const IpSupport&) = delete;

  /// WM_USER+10 for adapter `a`: chooses the profile, reads and checks its TCP/IP values
  /// and starts the worker; returns at once. User-interface thread.
  void start(AdapterEntry& a);
  /// The worker's body: TCP/IP's apply of the request's settings, then `applying` := 0.
  void run(IpSupportRequest& request);

  /// The name of the stored profile that fits the network `a` has joined; none when no
  /// profile fits (or the root key does not open).
  std::optional<std::string> choose(const AdapterEntry& a) const;

  /// Whether a run is working on adapter `a`.
  bool running(const AdapterEntry& a) const;

  /// Drops the waiting requests and waits up to `timeoutMs` for the running workers, the
  /// way `wait` waits. True when none is left running. No run starts after it.
  bool stop(uint32_t timeoutMs, const StopWait& wait = waitPlainly);

 private:
  enum class Read { ok, notOpened, damaged, conflict };
  Read readSettings(AdapterEntry& a, const std::string& name, netconfig::TcpipSettings& out);
  bool resolveConflict(AdapterEntry& a, uint32_t ip);
  void workerBody(std::unique_ptr<IpSupportRequest> request, int slot);
  int slotOf(const AdapterEntry& a) const;
  void trace(const std::string& line) { ports_.trace.add("ipsupport", line); }

  struct Slot {
    bool running = false;
    bool waiting = false;
  };

  Ports ports_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;  ///< around slots_ and workers_
  std::array<Slot, driver::kMaxAdapters> slots_{};
  std::vector<std::shared_ptr<platform::Thread>> workers_;
};

}  // namespace qrv::engine
