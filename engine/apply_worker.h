#pragma once
// ApplyWorker: puts a stored profile onto an adapter. `start` hands the apply to a worker
// thread of its own; the thread reads and checks the profile (ProfileStore::readForApply,
// the checks in their order), resolves a clash of fixed addresses with another adapter,
// sets the wireless network and then the TCP/IP settings, and reports the result code to
// the user-interface thread (the main view's WM_USER+1, a sent message, so the request
// lives until `complete` has returned). `complete` finishes the apply there: markers, the
// list's marks, the "applied" notice, device priority and, after a failed automatic
// apply, the next switching candidate.
//
// Result codes (their bits mean something to the completion):
//   0 success; 4 the profile cannot be used (or the connection name is unreadable);
//   6 the fixed address is another adapter's; 8 wireless set while exclusive mode is off
//   (TCP/IP skipped); 10 the wireless network cannot be set; 16 another profile is busy
//   with the adapter, or TCP/IP failed; 48 stopped: the medium went during TCP/IP.
//   Bit 2: the worker waits 2000 ms before it reports. Bit 4: the completion forgets the
//   adapter's profile name.
//
// Threads. `start` runs on any thread (user interface, wired probe); `run` on the worker;
// `complete` and `applyButton` on the user-interface thread. Two applies on one adapter
// are kept apart by the entry's `applying`: `start` takes it in one step and refuses an
// adapter that already has it, whoever asks, so a second apply never runs on an adapter
// (a failed automatic apply's next candidate goes on under the same `applying`). The
// calls into the page and the list pass the view's gate (Ports::viewGate). Workers are
// never killed: `stop` asks the ones still running to end without reporting and waits
// for them within a bound; a worker left running holds the engine's objects
// (Ports::keepAlive) until it ends.

#include "common/program_options.h"
#include "engine/call_gate.h"
#include "engine/engine_state.h"
#include "engine/stop_wait.h"
#include "netconfig/device_priority.h"
#include "netconfig/tcpip_settings.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/trace.h"
#include "profiles/profile_list_entry.h"
#include "profiles/profile_store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::engine {

/// Result codes of an apply.
namespace apply_result {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kUnusable = 4;
inline constexpr uint32_t kAddressClash = 6;
inline constexpr uint32_t kExclusiveOff = 8;
inline constexpr uint32_t kWirelessFailed = 10;
inline constexpr uint32_t kBusyOrTcpipFailed = 16;
inline constexpr uint32_t kMediaLost = 48;
/// The worker waits kReportDelayMs before reporting a result with this bit.
inline constexpr uint32_t kDelayBit = 2;
/// The completion forgets the adapter's profile name for a result with this bit.
inline constexpr uint32_t kForgetBit = 4;
}  // namespace apply_result

/// How long a worker waits before reporting a result with kDelayBit.
inline constexpr uint32_t kReportDelayMs = 2000;
/// While another adapter's address is being reset: tests every 500 ms, at most 10 times.
inline constexpr uint32_t kBusyPollMs = 500;
inline constexpr int kBusyPolls = 10;

/// The profile list of the main page as the apply uses it. The list implements it; every
/// call does something only when the adapter is the one shown. Each call passes the view's
/// gate (ApplyWorker::Ports::viewGate).
class ApplyList {
 public:
  virtual ~ApplyList() = default;
  /// The selected entry into `out`; false when no row is selected.
  virtual bool selected(profiles::ProfileListEntry& out) = 0;
  /// Marks the row named `name` as applying (empty: no row applies). Any thread.
  virtual void markApplying(AdapterEntry& adapter, std::string_view name) = 0;
  /// The row named `name` becomes the in-use row (empty: none).
  virtual void markInUse(AdapterEntry& adapter, std::string_view name) = 0;
  /// Enables Add and the list, and the row buttons as the selection decides.
  virtual void enableControls(AdapterEntry& adapter) = 0;
  /// Turns the Switch flag of entry `name` on as its check box does.
  virtual void turnOnAutoSwitch(std::string_view name) = 0;
};

/// The main page's buttons and lines the apply changes. The page implements it; each call
/// passes the view's gate (ApplyWorker::Ports::viewGate).
class ApplyPage {
 public:
  virtual ~ApplyPage() = default;
  /// The Disable button of a wireless adapter shown while it applies.
  virtual void showDisableButton() = 0;
  /// Enables or disables the Apply button.
  virtual void enableApply(bool enabled) = 0;
  /// The note that an ad hoc network built here shows no actual connectivity.
  virtual void showAdhocNote() = 0;
  /// The connection line (message 76 after a radio restart) and a refresh of the page.
  virtual void showConnectionLine(std::string_view text) = 0;
  /// The page's profile and status lines alone, whichever adapter it shows (the
  /// adapters' own fields are left as they are).
  virtual void showPageLines(std::string_view profileLine, std::string_view statusLine) = 0;
};

/// Also the status port the rooms below report through during an apply (give it to
/// wireless control and TCP/IP): each text goes on to the engine's state and is kept for
/// the apply's end line in the trace.
class ApplyWorker final : public driver::AdapterStatus {
 public:
  /// What the worker uses; everything referenced must outlive it. The step hooks are the
  /// rooms below: wireless control's setNetwork, TCP/IP's apply and resetToDhcp, the
  /// radio restart. A step without its hook fails (and says so in the trace).
  struct Ports {
    EngineState& engine;
    profiles::ProfileStore& store;
    netconfig::DevicePriority& priority;
    common::ProgramOptions& options;
    platform::Clock& clock;
    platform::Trace& trace;
    std::function<int(AdapterEntry&)> setNetwork;
    std::function<int(AdapterEntry&, const netconfig::TcpipSettings&)> applyTcpip;
    std::function<bool(AdapterEntry&)> resetToDhcp;
    std::function<void(AdapterEntry&)> restartRadio;
    /// The driver channel's event that cancels a running TCP/IP step; may be null.
    std::shared_ptr<platform::Event> tcpipCancel;
    /// Hands the finished apply to the user-interface thread and returns once `complete`
    /// has run there (the main view sends WM_USER+1). Null: `complete` runs on the worker.
    std::function<void(ApplyRequest*, uint32_t result)> report;
    /// A notice of kind Done for `adapter` with its whole text.
    std::function<void(AdapterEntry&, std::string text)> notice;
    /// The wired check before a user's apply with 8023IntCheck on; null passes.
    std::function<bool(AdapterEntry&, const profiles::ProfileListEntry&)> wiredCheck;
    /// Asks "continue anyway?" (message 70); true for Yes.
    std::function<bool()> askContinue;
    /// The owner window recorded in each request.
    uint32_t owner = 0;
    /// What each worker thread holds while it runs (engine/engine_objects.h); may be empty.
    std::weak_ptr<const void> keepAlive;
    /// The gate the calls into the view pass (engine/call_gate.h): the page's and the
    /// list's calls pass it too, so that once the view has closed it and found it idle no
    /// such call is under way or still to come. Never null; without a view a gate of the
    /// worker's own.
    std::shared_ptr<CallGate> viewGate = std::make_shared<CallGate>();
  };

  explicit ApplyWorker(Ports ports);
  ~ApplyWorker() override;
  ApplyWorker(const ApplyWorker&) = delete;
  ApplyWorker& operator=(const ApplyWorker&) = delete;

  /// The list and page (null detaches). User-interface thread. A call already under way
  /// when they are detached goes on; the view's gate tells when it has come out.
  void attachList(ApplyList* list) { list_.store(list); }
  void attachPage(ApplyPage* page) { page_.store(page); }

  /// The Apply button: applies the selected entry to `currentAdapter`.
  void applyButton();
  /// Whether `applyEntry` started an apply, and why not.
  enum class EntryStart {
    started,
    declined,   ///< the wired check failed and the user did not go on
    unplugged,  ///< the wired check failed; the user went on, but the cable was out then
    applying,   ///< the adapter is applying already (it may have begun during the check)
    ending,     ///< the program is ending
  };
  /// The Apply button's path for list entry `entry` on adapter `a` (the command line's
  /// apply; `applyButton` after the selection). When no apply was started, the entry's
  /// steps before the start are not taken either. User-interface thread.
  EntryStart applyEntry(const profiles::ProfileListEntry& entry, AdapterEntry& a);
  /// Told at the end of every `complete` with the request and its result (null: none).
  /// User-interface thread.
  void setOnCompleted(std::function<void(const ApplyRequest&, uint32_t result)> f) { onCompleted_ = std::move(f); }
  /// Starts applying profile `name` to `adapter` (mode 1 user or wired probe, 0 engine);
  /// returns at once. False, with nothing changed, when `adapter` is applying already
  /// (an apply or an IP-support run is working on it) or the program is ending.
  bool start(std::string_view name, AdapterEntry& adapter, uint32_t mode);
  /// The worker's body: every step of the apply; returns the result code.
  uint32_t run(ApplyRequest& request);
  /// WM_USER+1's work on the user-interface thread.
  void complete(ApplyRequest& request, uint32_t result);

  // driver::AdapterStatus: forwards to the engine's state, keeping the apply's texts.
  void setStatus(AdapterEntry* adapter, int message) override;
  void setProfileLine(AdapterEntry* adapter, std::string_view text) override;
  bool isCurrent(const AdapterEntry* adapter) const override;

  /// Asks the running workers to end without reporting and waits up to `timeoutMs` for
  /// them, the way `wait` waits. True when none is left running. No apply starts after it.
  bool stop(uint32_t timeoutMs, const StopWait& wait = waitPlainly);

 private:
  /// Takes `applying` for `a` (started); applying when another apply or run has it,
  /// ending when the program is ending. Any thread.
  EntryStart claim(AdapterEntry& a, std::string_view name);
  /// `start` once `applying` is taken: the apply's first steps and its thread; false when
  /// the program is ending (`applying` is left as it is).
  bool launch(std::string_view name, AdapterEntry& a, uint32_t mode);
  /// `launch` after this start's own claim, which it gives back when nothing starts.
  bool launchClaimed(std::string_view name, AdapterEntry& a, uint32_t mode);
  /// Traces why the apply of `name` on `a` did not start; false.
  bool notStarted(const AdapterEntry& a, std::string_view name, const char* why);
  void workerBody(std::unique_ptr<ApplyRequest> request);
  uint32_t readAndCheck(AdapterEntry& a, const std::string& name, netconfig::TcpipSettings& tcpip);
  uint32_t resolveAddressClash(AdapterEntry& a, uint32_t ip);
  uint32_t applySteps(AdapterEntry& a, const netconfig::TcpipSettings& tcpip);
  void completeFailure(ApplyRequest& request, uint32_t result);
  void enableControls(AdapterEntry& a);
  void runPriorityPolicy(AdapterEntry& a);
  void traceEnd(const ApplyRequest& request, uint32_t result, const std::vector<std::string>& texts);
  int indexOf(const AdapterEntry* a) const;
  bool manualSwitch() const { return ports_.options.manualSwitch.load() != 0; }
  bool exclusiveMode() const { return ports_.options.exclusiveMode.load() != 0; }
  void status(AdapterEntry& a, int message) { setStatus(&a, message); }
  std::vector<std::string> takeTexts(const AdapterEntry& a);

  void completeInner(ApplyRequest& request, uint32_t result);

  /// Runs `call` on the attached page (list), if any, inside the view's gate.
  template <class Call>
  void withPage(Call&& call) const {
    ports_.viewGate->pass([&] {
      if (ApplyPage* page = page_.load()) call(*page);
    });
  }
  template <class Call>
  void withList(Call&& call) const {
    ports_.viewGate->pass([&] {
      if (ApplyList* list = list_.load()) call(*list);
    });
  }

  Ports ports_;
  std::function<void(const ApplyRequest&, uint32_t)> onCompleted_;
  std::atomic<ApplyList*> list_{nullptr};
  std::atomic<ApplyPage*> page_{nullptr};
  std::atomic<bool> stopping_{false};
  std::mutex workersLock_;
  std::vector<std::shared_ptr<platform::Thread>> workers_;
  std::mutex textsLock_;
  std::vector<std::string> texts_[driver::kMaxAdapters];  ///< status texts of each slot's apply
};

}  // namespace qrv::engine
