#pragma once
// MonitorLoop: the thread that watches the adapters for the program's whole life, and
// the user-interface thread's reactions to what it reports. A round waits for the run
// event (reset while the session is locked), then up to 1500 ms for a binding change, a
// media indication or an address change (in that order), and handles the first one
// signalled; a time-out is the poll. Events are never lost: the media and binding events
// are auto-reset and stay set until a round takes them, the address event is manual and
// is reset only by the address step that handles it.
//
// Automatic switching: a wireless adapter with no profile in effect gets a retry timer
// whose interval grows with its `applyRepeat` (retryWaitMs); when it runs out the
// monitor posts the switch-timer message and onSwitchTimer applies the active profile or
// the best switching candidate.
//
// Threads. `run` is the monitor thread's body; everything named on* plus setExclusiveMode
// and disconnectButton run on the user-interface thread. The monitor hands work to that
// thread through the `send` and `post` ports only (sent messages block it until
// handled). `stop` asks the thread to end and waits for it within a bound; a thread that
// does not end in time keeps the loop, and the engine's objects (Ports::keepAlive),
// alive through shared ownership.

#include "engine/power_saving.h"
#include "common/program_options.h"
#include "driver/driver_channel.h"
#include "engine/apply_worker.h"
#include "engine/call_gate.h"
#include "engine/engine_state.h"
#include "engine/stop_wait.h"
#include "platform/clock.h"
#include "platform/ip_helper.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/trace.h"
#include "profiles/profile_store.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::engine {

/// The main view's messages the monitor hands over, as offsets from the first user message.
namespace monitor_message {
inline constexpr uint32_t kOfferConversion = 2;
inline constexpr uint32_t kInfoNotice = 4;
inline constexpr uint32_t kWarningNotice = 5;
inline constexpr uint32_t kNetworkRegained = 6;
inline constexpr uint32_t kCablePlugged = 7;
inline constexpr uint32_t kSwitchTimer = 8;
inline constexpr uint32_t kCableUnplugged = 9;
inline constexpr uint32_t kIpSupport = 10;
inline constexpr uint32_t kFastestFirst = 11;
inline constexpr uint32_t kShowPriority = 12;
inline constexpr uint32_t kBindingsChanged = 14;
inline constexpr uint32_t kRebuildList = 15;
}  // namespace monitor_message

/// The longest wait for an event in one round.
inline constexpr uint32_t kPollMs = 1500;
/// The pause after an address change has been handled.
inline constexpr uint32_t kAddressPauseMs = 200;
/// The list's signal column is refreshed every this many polls.
inline constexpr uint8_t kSignalRefreshPolls = 13;
/// How far the retry timers are back-dated on resume so that they run out at the next poll.
inline constexpr uint32_t kResumeBackdateMs = 175000;

// The retry schedule (retryIndex, retryWaitMs) is power saving's: engine/power_saving.h.
/// The tray's short form of an adapter name: up to and including its second space, at
/// most 25 bytes (of the first 30), followed by "..."; a cut never splits a character.
std::string shortAdapterName(std::string_view name);

/// The main page's parts the monitor keeps current for the adapter shown. The page
/// implements it; the calls come from the monitor thread (the page hands them to the
/// user-interface thread). Each call passes the view's gate (Ports::viewGate), so the
/// page's owner knows when the last one has come out.
class MonitorPage {
 public:
  virtual ~MonitorPage() = default;
  virtual void showAdapterStatus(AdapterEntry* shown) = 0;
  virtual void showIpLine(AdapterEntry* shown) = 0;
  virtual void showLinkSpeed(AdapterEntry* shown) = 0;
  /// The signal gauge (drawn when `draw`) and the tray's signal icon (when `updateTray`).
  virtual void drawSignal(int dBm, bool draw, bool updateTray) = 0;
  /// The profile list's signal column.
  virtual void refreshSignalColumn() = 0;
};

class MonitorLoop : public std::enable_shared_from_this<MonitorLoop> {
 public:
  /// What the loop uses; everything referenced must outlive the loop's thread.
  struct Ports {
    EngineState& engine;
    common::ProgramOptions& options;
    driver::DriverChannel& driver;
    platform::IpHelper& ipHelper;
    platform::Clock& clock;
    platform::Trace& trace;
    /// Null without the machine key: no apply starts then.
    profiles::ProfileStore* store = nullptr;
    ApplyWorker* worker = nullptr;
    /// Sends message `offset` (blocks until the user-interface thread handled it).
    std::function<void(uint32_t offset)> send;
    /// Posts message `offset` for `adapter`; `text` is the notice text of +4 and +5.
    std::function<void(uint32_t offset, AdapterEntry* adapter, std::string text)> post;
    std::function<void(int icon)> setTrayIcon;
    std::function<void(std::string_view tip)> setTrayTip;
    /// The radio restart (wireless control) and the idle-radio check (power saving,
    /// true when it has just released the radio); null: nothing / false.
    std::function<void(AdapterEntry&)> restartRadio;
    std::function<bool(AdapterEntry&)> powerSavingCheck;
    /// The page follows manual switching (the radio buttons); null: the option alone.
    std::function<void()> showManualSwitch;
    /// What the monitor thread holds while it runs besides the loop itself
    /// (engine/engine_objects.h); may be empty.
    std::weak_ptr<const void> keepAlive;
    /// The gate the calls into the view pass (engine/call_gate.h): the page's calls pass
    /// it too, so that once the view has closed it and found it idle no page call is under
    /// way or still to come. Never null; without a view a gate of the loop's own.
    std::shared_ptr<CallGate> viewGate = std::make_shared<CallGate>();
  };

  explicit MonitorLoop(Ports ports);
  MonitorLoop(const MonitorLoop&) = delete;
  MonitorLoop& operator=(const MonitorLoop&) = delete;

  /// Starts the monitor thread (once); requests the first address-change notification.
  void start();
  /// Asks the thread to end and waits up to `timeoutMs` the way `wait` waits (the
  /// user-interface thread passes a wait that keeps handling the monitor's calls); true
  /// when it has ended.
  bool stop(uint32_t timeoutMs, const StopWait& wait = waitPlainly);
  /// The thread's body: rounds until stop.
  void run();

  // ---- The user-interface thread's handlers of the monitor's messages.
  void onWirelessConnected(AdapterEntry& a);
  void onSwitchTimer(AdapterEntry& a);
  /// A power event; only the resume events (6, 7, 18) do something, in exclusive mode.
  void onPowerEvent(uint32_t event);
  /// The tray's activate/deactivate item and the page's Activate button.
  void setExclusiveMode();
  /// The page's Disconnect button for wireless adapter `a`.
  void disconnectButton(AdapterEntry& a);
  /// Attaches the main page (null detaches). Any thread. A page call already under way
  /// when the page is detached goes on; the view's gate tells when it has come out.
  void attachPage(MonitorPage* page) { page_.store(page); }

 private:
  enum Cause { kBinding, kIndication, kAddress, kPoll, kCauses };
  /// Sets the stop event and cancels the address-change request.
  void requestStop();
  void round();
  void indicationStep(AdapterEntry* shown);
  void connectedWireless(AdapterEntry& a, AdapterEntry* shown);
  void connectedWired(AdapterEntry& a);
  void disconnected(AdapterEntry& a, AdapterEntry* shown);
  /// Whether a connect of wireless `a` is another client's doing (it is off its profile).
  bool movedByAnotherClient(const AdapterEntry& a) const;
  void takeOver(AdapterEntry& a);
  void addressStep(AdapterEntry* shown);
  void requestAddressChange();
  void poll(AdapterEntry* shown);
  AdapterEntry* chooseTrayAdapter();
  void pollWireless(AdapterEntry& a, AdapterEntry* shown, AdapterEntry* tray, bool& skipSpeed);
  void pollWired(AdapterEntry& a, AdapterEntry* tray, bool& skipSpeed);
  void retryTimer(AdapterEntry& a, bool& skipSpeed);
  /// What the retry timer of one adapter slot last did (monitor thread only).
  struct RetryNote {
    uint32_t wait = 0;
    uint32_t repeat = 0;
    bool attempted = false;  ///< the timer ran out since it was armed
    bool same = false;       ///< armed again as before after an attempt: not traced
    uint32_t repeats = 0;    ///< such cycles this minute
  };
  RetryNote* retryNote(const AdapterEntry& a);
  void linkSpeedStep(AdapterEntry& a, AdapterEntry* shown);
  /// The tray's icon and tip, handed on only when they differ from what the monitor last
  /// showed; forgetTray makes the next ones go through (someone else changed the tray).
  void showTrayIcon(int icon);
  /// WM_USER+12 (the priority line shown again), when an adapter is shown.
  void showPriority();
  void showTrayTip(const std::string& tip);
  void forgetTray();
  void countWake(Cause cause);
  bool exclusive() const { return ports_.options.exclusiveMode.load() != 0; }
  bool manual() const { return ports_.options.manualSwitch.load() != 0; }
  bool powerSavingOn() const { return ports_.options.suspendNic.load() == 1; }
  std::string text(int n) const;
  std::string notice(int n, std::string_view arg) const;
  int indexOf(const AdapterEntry* a) const;
  void trace(const char* channel, const std::string& line) const;
  std::string switchName(AdapterEntry& a);
  void send(uint32_t offset) const {
    if (ports_.send) ports_.send(offset);
  }
  void post(uint32_t offset, AdapterEntry* a, std::string text = {}) const {
    if (ports_.post) ports_.post(offset, a, std::move(text));
  }

  /// Runs `call` on the attached page, if any, inside the view's gate.
  template <class Call>
  void withPage(Call&& call) const {
    ports_.viewGate->pass([&] {
      if (MonitorPage* page = page_.load()) call(*page);
    });
  }

  Ports ports_;
  std::atomic<MonitorPage*> page_{nullptr};
  platform::Event stopEvent_;
  std::atomic<bool> started_{false};
  std::shared_ptr<platform::Thread> thread_;
  std::array<uint32_t, kCauses> wakes_{};
  uint32_t minuteStart_ = 0;
  // What the monitor last showed in the tray (monitor thread only).
  std::optional<int> shownIcon_;
  std::optional<std::string> shownTip_;
  std::array<RetryNote, driver::kMaxAdapters> retryNotes_{};
};

}  // namespace qrv::engine
