#pragma once
// WiredProbe: finds out which stored wired profile fits the network behind a freshly
// plugged cable by asking it. For each candidate profile (fixed address, ascending
// `Order`) it broadcasts an ARP request for the profile's `Gateway` from the profile's
// own `Ip` through the driver's raw frame path, and applies the first profile whose
// gateway answers. The same exchange, on the caller's thread, is the wired network check
// the Apply button makes before a fixed-address wired profile goes on (`8023IntCheck`).
//
// Threads. onCablePluggedIn, onCableUnplugged, stop and checkNetwork run on the
// user-interface thread; run is the probe thread's body. At most one probe thread runs;
// the engine's `probeThread`, `probeRunning` and `probeStopEvent` describe it. The probe
// is never killed: stop sets the stop event and waits up to kStopGraceMs; a probe that
// has not ended by then is traced and left to end on its own at its next wait (every
// wait of the probe also watches its own stop event, which is never reset), holding the
// engine's objects (Ports::keepAlive) until it does.
//
// A read still pending when the probe (or the check) ends is cancelled on the handle
// before EndFrames and its completion is waited for within a bound; a frame that still
// lands later goes into the read's own buffer, which the device holds through shared
// ownership, and is dropped unseen.
//
// Frames read from the driver are untrusted: only the bytes a read delivered are looked
// at (engine/arp_frame.h).
//
// Trace channel `probe`: candidates tried, frames sent (one line per candidate with the
// count), answers heard, frames from other hosts, the end of each probe and check.

#include "common/program_options.h"
#include "driver/driver_channel.h"
#include "engine/call_gate.h"
#include "engine/arp_frame.h"
#include "engine/engine_state.h"
#include "engine/stop_wait.h"
#include "platform/clock.h"
#include "platform/device_file.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "profiles/profile_list_entry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::engine {

/// A stored wired profile the probe may try.
struct WiredCandidate {
  std::string name;
  uint32_t ip = 0;
  uint32_t subnet = 0;  ///< 0 when it cannot be read
  uint32_t gateway = 0;
};

/// The main page's controls the probe changes. The page implements it; every call is
/// for the shown adapter and passes the view's gate (WiredProbe::Ports::viewGate). Any
/// thread.
class ProbePage {
 public:
  virtual ~ProbePage() = default;
  /// Shows or hides the Cancel button of the probe.
  virtual void showCancel(bool shown) = 0;
  /// Enables or disables the Apply button.
  virtual void enableApply(bool enabled) = 0;
  /// Enables or disables the profile list, Move Up and Move Down.
  virtual void enableList(bool enabled) = 0;
};

class WiredProbe {
 public:
  /// How long stop waits for the probe thread.
  static constexpr uint32_t kStopGraceMs = 1000;
  /// Listening before the walk: the first wait, and the quiet time after the plug-in.
  static constexpr uint32_t kListenWaitMs = 33000;
  static constexpr uint32_t kSettleMs = 4000;
  /// Each candidate: how long it is asked, and the wait of each round.
  static constexpr uint32_t kCandidateMs = 500;
  static constexpr uint32_t kCandidateRoundMs = 20;
  /// The wired network check: how long it asks, the wait of each round, and how soon
  /// after a plug-in it passes without asking.
  static constexpr uint32_t kCheckMs = 400;
  static constexpr uint32_t kCheckRoundMs = 50;
  static constexpr uint32_t kCheckAfterPlugMs = 38000;
  /// How long the end of a probe waits for its cancelled read to complete.
  static constexpr uint32_t kCancelledReadMs = 100;

  /// What the probe uses; everything referenced must outlive it (and a probe thread
  /// left running at shutdown). The hooks may be null until their rooms exist.
  struct Ports {
    EngineState& engine;
    platform::Registry& registry;
    driver::DriverChannel& driver;
    common::ProgramOptions& options;
    platform::Clock& clock;
    platform::Trace& trace;
    /// Starts applying profile `name` to the adapter in mode 1 (ApplyWorker::start).
    std::function<void(std::string_view name, AdapterEntry&)> startApply;
    /// An information notice for the adapter with its whole text.
    std::function<void(AdapterEntry&, std::string text)> notice;
    /// ProfileStore::matchWiredProfile.
    std::function<void(AdapterEntry&)> matchWiredProfile;
    /// The main page's showAdapterStatus and the profile list's load.
    std::function<void(AdapterEntry*)> showAdapterStatus;
    std::function<void(AdapterEntry&)> loadList;
    /// What the probe thread holds while it runs (engine/engine_objects.h); may be empty.
    std::weak_ptr<const void> keepAlive;
    /// The gate the calls into the view pass (engine/call_gate.h): the page's calls pass
    /// it too, so that once the view has closed it and found it idle no page call is under
    /// way or still to come. Never null; without a view a gate of the probe's own.
    std::shared_ptr<CallGate> viewGate = std::make_shared<CallGate>();
  };

  explicit WiredProbe(Ports ports);
  ~WiredProbe();
  WiredProbe(const WiredProbe&) = delete;
  WiredProbe& operator=(const WiredProbe&) = delete;

  /// The page (null detaches). User-interface thread. A page call already under way when
  /// the page is detached goes on; the view's gate tells when it has come out.
  void attachPage(ProbePage* page) { page_.store(page); }

  /// The next wired candidate at or above `threshold` in ascending `Order` (the last one
  /// enumerated among equal orders); raises `threshold` past it. False when none is left.
  bool findCandidate(WiredCandidate& out, uint32_t& threshold) const;

  /// WM_USER+7: a cable went into `a`.
  void onCablePluggedIn(AdapterEntry& a);
  /// WM_USER+9: the cable came out of `a`.
  void onCableUnplugged(AdapterEntry& a);
  /// Ends a running probe (the Cancel button and shutdown too), waiting for it up to
  /// kStopGraceMs the way `wait` waits; then the page end for the shown adapter, unless
  /// `pageEnd` is false. True when no probe thread is left running.
  bool stop(bool pageEnd = true, const StopWait& wait = waitPlainly);
  /// The shutdown's stop: no probe starts any more, a running one is stopped as by
  /// stop(false, wait).
  bool end(const StopWait& wait = waitPlainly);

  /// The wired network check of the Apply button for entry `e` on `a`, on the calling
  /// thread: true when it passes (no need to ask, or the gateway answered).
  bool checkNetwork(AdapterEntry& a, const profiles::ProfileListEntry& e);

  /// The probe thread's body for `a`; `stopped` is the run's own stop event.
  void run(AdapterEntry& a, const std::shared_ptr<platform::Event>& stopped);

 private:
  struct FrameIo;
  enum class Heard { nothing, stopped, frame, failed };

  void startProbe(AdapterEntry& a);
  void pageStart(AdapterEntry& a);
  void pageEnd(AdapterEntry& a, bool found);
  void showIdle(AdapterEntry& a);
  bool listen(AdapterEntry& a, FrameIo& io, platform::Event& stopped);
  bool tryCandidates(AdapterEntry& a, FrameIo& io, platform::Event& stopped);
  Heard awaitFrame(FrameIo& io, platform::Event* stopped, uint32_t timeoutMs);
  std::optional<arp::Mac> queryStation(AdapterEntry& a);
  void openFrames(AdapterEntry& a, FrameIo& io);
  void closeFrames(AdapterEntry& a, FrameIo& io);
  std::string adapterLabel(const AdapterEntry& a) const;
  void trace(const std::string& line) { ports_.trace.add("probe", line); }

  /// Runs `call` on the attached page, if any, inside the view's gate.
  template <class Call>
  void withPage(Call&& call) const {
    ports_.viewGate->pass([&] {
      if (ProbePage* page = page_.load()) call(*page);
    });
  }

  Ports ports_;
  std::atomic<ProbePage*> page_{nullptr};
  std::shared_ptr<platform::Event> runStop_;  ///< the running probe's own stop event
  std::atomic<bool> ended_{false};            ///< set by end(): no probe starts any more
};

}  // namespace qrv::engine
