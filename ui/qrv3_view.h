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
// adapter's initial profile.
//
// The view is also the main page (template 101/192): one adapter at a time, picked in
// the device combo, with its status lines computed by AdapterStatusView, the banner,
// status icons and signal gauge it paints, the scheme spin, the buttons wired to the
// engine's actions, and the engine's page interfaces (status lines, apply, wired probe,
// power saving, device priority).

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "app/program_ports.h"
#include "common/template_table.h"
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
#include "ui/adapter_status_view.h"
#include "ui/colour_scheme.h"
#include "ui/form_status_surface.h"
#include "ui/page_apply_list.h"
#include "ui/page_switch.h"
#include "ui/profile_list_view.h"
#include "ui/system_tray.h"

#include <memory>
#include <string>

namespace qrv::ui {

using netconfig::AdapterEntry;

class CQRV3View : public framework::FormView,
                  private platform::SessionListener,
                  private engine::PageLines,
                  private engine::ApplyPage,
                  private engine::ProbePage,
                  private engine::PowerSavingPage,
                  private netconfig::PriorityPage,
                  private profiles::ProfileListPage,
                  private engine::MonitorPage {
 public:
  /// What creation found out about the driver.
  enum class CreateResult { ok, driverMissing, driverVersion, windowFailed };

  struct Context {
    framework::Application& app;
    app::ProgramPorts& ports;
    const common::MessageCatalogue& catalogue;
    const common::DialogTemplateTable& templates;
    common::ProgramOptions& options;  ///< the program's options, loaded by the view's construction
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

  common::ProgramOptions& options() { return context_.options; }
  /// The apply worker and device priority (null without the machine key).
  engine::ApplyWorker* applyWorker() { return worker_.get(); }
  /// The wired probe (null without the machine key).
  engine::WiredProbe* wiredProbe() { return probe_.get(); }
  /// IP support and power saving (null without the machine key). The monitor's switch
  /// timer calls `powerSaving()->check`.
  engine::IpSupport* ipSupport() { return ipSupport_.get(); }
  engine::PowerSaving* powerSaving() { return powerSaving_.get(); }
  profiles::ProfileStore* profileStore() { return store_.get(); }
  /// The wireless control over the driver channel (null before creation).
  driver::WirelessControl* wirelessControl() { return wireless_.get(); }
  netconfig::DevicePriority& devicePriority() { return *priority_; }
  engine::EngineState& engine() { return engine_; }
  platform::Event& runEvent() { return engine_.runEvent; }
  platform::Event& listRebuildEvent() { return engine_.listRebuildEvent; }
  platform::Event& probeStopEvent() { return engine_.probeStopEvent; }
  platform::CriticalSection& listLock() { return engine_.listLock; }
  bool consoleDisconnected() const { return engine_.consoleDisconnected; }
  /// Builds the frame's page switch over the frame's record of the previous page (which
  /// outlives the view); the view hears what each change means. `saveEditedProfile`
  /// stores the editor's record (the editor's owner keeps it).
  void attachPageSwitch(framework::FormView*& previousPage, std::function<void()> saveEditedProfile);
  /// The page switch (null before attachPageSwitch).
  PageSwitch* pageSwitch() { return pageSwitch_.get(); }
  /// What a page change tells the view: save the edited profile, put `adapter` back on
  /// its active profile, toggle exclusive mode, show the priority line again.
  void OnPageNotice(PageNotice notice, AdapterEntry* adapter);
  /// The device selector's state: cleared while the session is locked.
  bool deviceSelectorEnabled() const { return deviceSelectorEnabled_; }

  // ---- The main page.

  /// The current colour scheme (the option Scheme); pages and dialogs paint with it.
  const ColourScheme& scheme() const { return scheme_; }
  /// Empties and fills the device combo from the adapter table, selects item 0 and runs
  /// onDeviceSelected; with no adapter the no-device page is asked for.
  void fillDeviceCombo();
  /// The adapter of the combo's selection becomes the one shown.
  void onDeviceSelected();
  /// The whole page for `currentAdapter`, and its pieces (the engine calls them too).
  void showAdapterStatus();
  void showIpLine();
  void showLinkSpeed();
  void drawStatusIcons();
  void drawSignal(int dBm, bool draw, bool updateTray) override;
  /// The status logic over this page (for tests).
  AdapterStatusView& statusView() { return *status_; }
  /// The profile list and its view (null without the profile store).
  profiles::ProfileList* profileList() { return list_.get(); }
  ProfileListView* profileListView() { return listView_.get(); }
  /// What the page paints besides its controls (for tests): icons and the gauge's fill.
  const FormStatusSurface& surface() const { return surface_; }
  /// The scheme spin's step: positive for the up arrow (one scheme back), negative for
  /// the down arrow (one on); wraps between 0 and 10.
  void stepScheme(int delta);
  /// The right double-click gesture at a page point (Shift pressed before it).
  void rightDoubleClick(framework::Point client);
  /// What Enter on the page does: Edit with a row selected, Add otherwise.
  void enterPressed();
  /// Opens the Wireless Inspector modally over an adapter (the gesture's work); until it
  /// is set the gesture is traced only.
  void setInspectorOpener(std::function<void(AdapterEntry&)> opener) { inspectorOpener_ = std::move(opener); }
  /// Opens the profile editor on the list's record (Add, Edit and Enter); until it is
  /// set the request is traced only.
  using EditorOpener = std::function<void(profiles::EditorPage, profiles::ProfileRecord&,
                                          const std::vector<const profiles::ProfileListEntry*>&)>;
  void setEditorOpener(EditorOpener opener) { editorOpener_ = std::move(opener); }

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
  /// WM_USER+2: offer the old-profile conversion: the prompt (unless the user asked not
  /// to be asked again), on Yes the conversion in its progress window, then the
  /// completion notice and the list rebuilt.
  void OnOfferConversion();
  /// WM_USER+4 / +5: a notice for `adapter`; takes its text over and shows it through
  /// the tray (information kind, or warning kind for +5).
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
  /// WM_USER+13: page switch (1 the main page, 0 the no-device page), fading in place;
  /// `noDevicePageShown` follows. Nothing when that page is shown already.
  void OnPageSwitch(bool mainPage);
  /// WM_USER+14: the driver's bindings changed: the adapters are discovered again. The
  /// device selector's refill comes with the main page.
  void OnBindingsChanged();
  /// WM_USER+15: rebuild the profile list of the shown adapter; comes with the list.
  void OnRebuildList();

 protected:
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;
  void onDestroy() override;
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  void onInitDialog() override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  bool onKey(QKeyEvent& key) override;
  bool onMouse(uint32_t message, framework::Point client) override;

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

  // engine::PageLines (any thread).
  void setStatusLine(std::string_view text) override;
  void setProfileLine(std::string_view text) override;
  // engine::ApplyPage (any thread).
  void showDisableButton() override;
  void enableApply(bool enabled) override;
  void showAdhocNote() override;
  void showConnectionLine(std::string_view text) override;
  void showPageLines(std::string_view profileLine, std::string_view statusLine) override;
  // engine::ProbePage (any thread).
  void showCancel(bool shown) override;
  void enableList(bool enabled) override;
  // engine::PowerSavingPage (any thread).
  void showAdapterStatus(AdapterEntry& a) override;
  void showManualSwitching() override;
  void clearInUse() override;
  // engine::MonitorPage (monitor thread); drawSignal is the public one.
  void showAdapterStatus(AdapterEntry* shown) override;
  void showIpLine(AdapterEntry* shown) override;
  void showLinkSpeed(AdapterEntry* shown) override;
  void refreshSignalColumn() override;
  // netconfig::PriorityPage (user-interface thread).
  void setPriorityLine(std::string_view text, Colour colour) override;
  void setHighestButton(bool shown, bool enabled) override;
  void enableDeviceBox(bool enabled) override;
  void refreshDisplay() override;

  /// Builds the status logic and attaches the page to the engine's objects.
  void attachPage();
  void detachPage();
  void loadPictures();
  std::string connectionName(const std::string& deviceName);
  void onButton(uint16_t id);
  void onIpSupportAnswer(bool yes);
  void onAutoSwitchRadio(bool on);
  /// The Disable button: manual switching, the radio restarted, no row in use, the
  /// markers of the built-in adapter deleted, the adapter marked as stopped by the user.
  void disableWireless(AdapterEntry& a);
  // The profile list's part of the page.
  void rebuildList(AdapterEntry& a);
  void setColumnTips();
  void listCommand(uint16_t id);
  void showListManualSwitching();
  /// Builds the profile list and its view over the list control (with the store only).
  void buildList();
  framework::LResult onNotify(const framework::Notification& n);
  // profiles::ProfileListPage (user-interface thread); showConnectionLine is shared
  // with the apply's page.
  void showListLines(std::string_view profileLine, std::string_view statusLine) override;
  void enableRowButtons(const profiles::RowButtons& buttons) override;
  void enableAddAndList() override;
  void openEditor(profiles::EditorPage page, profiles::ProfileRecord& record,
                  const std::vector<const profiles::ProfileListEntry*>& entries) override;
  /// The wireless group's gesture: the Wireless Inspector over the current adapter.
  void openInspector(AdapterEntry& a);
  bool rowSelected() const;
  /// Runs `f` on the page now (interface thread) or hands it over without waiting.
  void onPage(std::function<void()> f);

  /// Traces that a message reached its handler whose work comes with a later room.
  void traceReached(uint32_t message, const char* what);
  /// Shows a notice of `kind` (NoticeKind) about `adapter` (null: none) through the tray;
  /// from another thread it is handed to the user-interface thread first.
  void showNotice(int kind, AdapterEntry* adapter, std::string text);

  Context context_;
  /// The engine's objects, shared with the threads they start (engine/engine_objects.h);
  /// the members below are the view's own handles on the same objects.
  std::shared_ptr<engine::EngineObjects> objects_;
  engine::EngineState& engine_;
  bool sessionsRegistered_ = false;
  bool deviceSelectorEnabled_ = true;
  bool shutDown_ = false;
  framework::FrameWindow* frame_ = nullptr;
  std::unique_ptr<PageSwitch> pageSwitch_;
  std::function<void()> saveEditedProfile_;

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
  // The main page.
  ColourScheme scheme_;
  FormStatusSurface surface_;
  std::unique_ptr<AdapterStatusView> status_;
  framework::ImageList comboImages_{16, 16};
  QImage banner_;
  std::atomic<bool> pageAttached_{false};
  /// Cleared when the page is detached: changes handed over before then are dropped.
  std::shared_ptr<std::atomic<bool>> pageAlive_ = std::make_shared<std::atomic<bool>>(false);
  std::function<void(AdapterEntry&)> inspectorOpener_;
  EditorOpener editorOpener_;
  std::unique_ptr<ProfileListView> listView_;
  std::unique_ptr<profiles::ProfileList> list_;
  std::unique_ptr<PageApplyList> applyList_;
  /// What a signal reading changes on the page and the tray (signalOutcome), packed: the
  /// monitor's readings are handed over only when it differs from the last one handed.
  static int64_t signalOutcome(int dBm, bool draw, bool updateTray);
  /// The whole page for `a` (AdapterStatusView::showAdapterStatus) from this thread.
  void redrawStatus(AdapterEntry* a);
  std::atomic<int64_t> lastSignalHanded_{INT64_MIN};
};

}  // namespace qrv::ui
