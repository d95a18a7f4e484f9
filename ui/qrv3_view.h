#pragma once
// CQRV3View: the main view. It lives as long as the program and owns the engine's
// objects; this file holds its life: construction (events, list lock, options), creation
// (the driver opened and its version checked), the initial update (session
// notifications, the animation menu item, adapter discovery, the tray tip, the run
// event), the session changes (lock closes the driver, unlock reopens it), the engine's
// window messages WM_USER+1 to +16 and the shutdown in its order. It builds the engine's
// objects over the program's ports: the profile store (KeyData sealed with the machine
// key), device priority, wireless control, TCP/IP configuration and the apply worker,
// which reports each finished apply with WM_USER+1. The initial update starts each
// adapter's initial profile. The main page's contents come with the main page itself.

#include "app/message_catalogue.h"
#include "app/program_options.h"
#include "app/program_ports.h"
#include "app/template_table.h"
#include "driver/driver_channel.h"
#include "driver/wireless_control.h"
#include "engine/apply_worker.h"
#include "engine/engine_objects.h"
#include "engine/engine_state.h"
#include "engine/stop_wait.h"
#include "engine/wired_probe.h"
#include "engine/ip_support.h"
#include "engine/power_saving.h"
#include "engine/monitor_loop.h"
#include "netconfig/device_priority.h"
#include "netconfig/tcpip_config.h"
#include "platform/data_protection.h"
#include "platform/random_bytes.h"
#include "profiles/profile_store.h"
#include "framework/form.h"
#include "framework/frame_window.h"
#include "platform/sessions.h"
#include "platform/sync.h"
#include "ui/system_tray.h"

#include <memory>
#include <string>

namespace qrv::ui {

using netconfig::AdapterEntry;

class CQRV3View : public framework::FormView, private platform::SessionListener {
 public:
  /// What creation found out about the driver.
  enum class CreateResult { ok, driverMissing, driverVersion, windowFailed };

  struct Context {
    framework::Application& app;
    app::ProgramPorts& ports;
    const app::MessageCatalogue& catalogue;
    const app::DialogTemplateTable& templates;
    app::ProgramOptions& options;  ///< the program's options, loaded by the view's construction
    driver::DriverChannel& driver;
    netconfig::AdapterTable& adapters;
    CSystemTray& tray;
    bool isAdmin;
    bool startedAtLogOn = false;  ///< started by the log-on entry with the autostart flag
  };

  /// How long the shutdown waits for apply workers that are still running.
  static constexpr uint32_t kWorkerStopMs = 5000;
  /// How long the shutdown waits for the monitor thread.
  static constexpr uint32_t kMonitorStopMs = 5000;
  /// The step of a wait that keeps handling the user-interface thread's queue.
  static constexpr uint32_t kStopStepMs = 10;

  /// Construction: the view's events and list lock, the options loaded.
  explicit CQRV3View(Context context);
  ~CQRV3View() override;

  /// Creation: with administrator rights, opens the driver channel and checks its
  /// version (failures are told in a message box; the caller ends with -1), builds the
  /// engine's objects (without the machine key there is no profile store and no apply),
  /// then makes the form window in `frame` (pane 0xE900, run-time class "CQRV3View").
  CreateResult OnCreate(framework::FrameWindow& frame);

  /// The initial update, once the window exists.
  void OnInitialUpdate(framework::FrameWindow& frame);

  app::ProgramOptions& options() { return context_.options; }
  /// The apply worker and device priority (null without the machine key).
  engine::ApplyWorker* applyWorker() { return worker_.get(); }
  /// The wired probe (null without the machine key).
  engine::WiredProbe* wiredProbe() { return probe_.get(); }
  /// IP support and power saving (null without the machine key). The monitor's switch
  /// timer calls `powerSaving()->check`.
  engine::IpSupport* ipSupport() { return ipSupport_.get(); }
  engine::PowerSaving* powerSaving() { return powerSaving_.get(); }
  profiles::ProfileStore* profileStore() { return store_.get(); }
  netconfig::DevicePriority& devicePriority() { return *priority_; }
  engine::EngineState& engine() { return engine_; }
  platform::Event& runEvent() { return engine_.runEvent; }
  platform::Event& listRebuildEvent() { return engine_.listRebuildEvent; }
  platform::Event& probeStopEvent() { return engine_.probeStopEvent; }
  platform::CriticalSection& listLock() { return engine_.listLock; }
  bool consoleDisconnected() const { return engine_.consoleDisconnected; }
  /// The device selector's state (there is no selector yet: it comes with the main page).
  bool deviceSelectorEnabled() const { return deviceSelectorEnabled_; }

  /// A session change as the view's session-change message carries it.
  void OnSessionChange(uint32_t event);

  /// Takes the wireless adapters from the system's wireless service when it runs and
  /// manages one of them: inside the modal "Initializing..." window, or silently when
  /// `silently` (started at log-on). When a wait was cut short by its bound, the user is
  /// told (message 117) unless silent. Called at start-up while exclusive mode is on and
  /// when the management switch turns it on.
  void takeOverWirelessAdapters(bool silently);

  // ---- The engine's messages (view_messages.h), on the user-interface thread. Each
  // says what it does today; the work of the rooms still to come is named there.

  /// WM_USER+1: an apply ended with `result`: the apply worker's completion (markers,
  /// list marks, the "applied" notice, device priority, the next candidate after an
  /// automatic failure). The worker that sent it frees the request once this returns.
  framework::LResult OnApplyDone(engine::ApplyRequest* request, framework::LParam result);
  /// WM_USER+2: offer the old-profile conversion; comes with the conversion dialogs.
  void OnOfferConversion();
  /// WM_USER+4 / +5: a notice for `adapter`; takes its text over. The popup and balloon
  /// come with the notices: until then the request is traced, never shown.
  void OnNotice(bool warning, AdapterEntry* adapter, std::unique_ptr<std::string> text);
  /// WM_USER+6: the wireless network came back: the active profile again if the adapter
  /// is on another network.
  void OnNetworkRegained(AdapterEntry* adapter);
  /// WM_USER+8: the adapter's retry timer ran out: the automatic apply.
  void OnSwitchTimer(AdapterEntry* adapter);
  /// WM_USER+16: a power event (`event`); resume arms the retry timers.
  void OnPowerEvent(uint32_t event);
  /// The monitor loop (null before the initial update).
  engine::MonitorLoop* monitor() { return monitor_.get(); }
  /// WM_USER+7: a cable went into `adapter`: the wired probe decides whether to probe.
  void OnCablePlugged(AdapterEntry* adapter);
  /// WM_USER+9: the cable came out of `adapter`: a running probe stops.
  void OnCableUnplugged(AdapterEntry* adapter);
  /// WM_USER+10: another client put wireless adapter `adapter` on a network: IP support
  /// puts the fitting profile's TCP/IP settings on it.
  void OnIpSupport(AdapterEntry* adapter);
  /// WM_USER+11: the fastest adapter first (the link speed policy); WM_USER+12: the
  /// priority line shown again.
  void OnDevicePriority(uint32_t message);
  /// WM_USER+13: page switch (1 the main page, 0 the no-device page); comes with the
  /// page switch.
  void OnPageSwitch(bool mainPage);
  /// WM_USER+14: the driver's bindings changed: the adapters are discovered again. The
  /// device selector's refill comes with the main page.
  void OnBindingsChanged();
  /// WM_USER+15: rebuild the profile list of the shown adapter; comes with the list.
  void OnRebuildList();

 protected:
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;
  void onDestroy() override;

 private:
  // SessionListener: called on the notebook's thread; passed on as messages.
  void onSessionChange(uint32_t event, uint32_t sessionId) override;
  void onPowerEvent(uint32_t event, uint32_t data) override;

  void buildEngine();
  /// Builds and starts the monitor thread over the engine's objects.
  void startMonitor();
  /// Each adapter's initial profile: the matching wired profile, and for the built-in
  /// wireless adapter in exclusive mode an automatic apply of its marked profile.
  void startInitialApplies();
  void offerAnimationItem(framework::FrameWindow& frame);
  void onUnlock();
  void shutdown();
  /// The one wait of the shutdown: runs `step` in short steps until it says its threads
  /// ended or `boundMs` have passed, handling this thread's queue before each step (a
  /// thread that is ending may be inside a call it handed to this thread). True when
  /// `step` said so within the bound.
  bool waitHandlingQueue(uint32_t boundMs, const engine::StepWait& step);

  /// Traces that a message reached its handler whose work comes with a later room.
  void traceReached(uint32_t message, const char* what);

  Context context_;
  /// The engine's objects, shared with the threads they start (engine/engine_objects.h);
  /// the members below are the view's own handles on the same objects.
  std::shared_ptr<engine::EngineObjects> objects_;
  engine::EngineState& engine_;
  bool sessionsRegistered_ = false;
  bool deviceSelectorEnabled_ = true;
  bool shutDown_ = false;
  framework::FrameWindow* frame_ = nullptr;

  // The engine's objects, in the order they are built (and destroyed in reverse).
  std::shared_ptr<profiles::ProfileStore> store_;
  std::shared_ptr<netconfig::DevicePriority> priority_;
  std::shared_ptr<engine::ApplyWorker> worker_;
  std::shared_ptr<driver::WirelessControl> wireless_;
  std::shared_ptr<netconfig::TcpipConfig> tcpip_;
  std::shared_ptr<engine::WiredProbe> probe_;
  std::shared_ptr<engine::IpSupport> ipSupport_;
  std::shared_ptr<engine::PowerSaving> powerSaving_;
  std::shared_ptr<engine::MonitorLoop> monitor_;
};

}  // namespace qrv::ui
