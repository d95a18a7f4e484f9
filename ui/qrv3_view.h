#pragma once
// CQRV3View: the main view. It lives as long as the program and owns the engine's
// objects; this file holds its life: construction (events, list lock, options), creation
// (the driver opened and its version checked), the initial update (session
// notifications, the animation menu item, adapter discovery, the tray tip, the run
// event), the session changes (lock closes the driver, unlock reopens it), the engine's
// window messages WM_USER+1 to +16 and the shutdown in its order.
// The main page's contents come with the main page itself.

#include "app/message_catalogue.h"
#include "app/program_options.h"
#include "app/program_ports.h"
#include "app/template_table.h"
#include "driver/driver_channel.h"
#include "engine/engine_state.h"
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
  };

  /// Construction: the view's events and list lock, the options loaded.
  explicit CQRV3View(Context context);
  ~CQRV3View() override;

  /// Creation: with administrator rights, opens the driver channel and checks its
  /// version (failures are told in a message box; the caller ends with -1), then makes
  /// the form window in `frame` (pane 0xE900, run-time class "CQRV3View").
  CreateResult OnCreate(framework::FrameWindow& frame);

  /// The initial update, once the window exists.
  void OnInitialUpdate(framework::FrameWindow& frame);

  app::ProgramOptions& options() { return context_.options; }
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

  // ---- The engine's messages (view_messages.h), on the user-interface thread. Each
  // says what it does today; the work of the rooms still to come is named there.

  /// WM_USER+1: an apply ended with `result`; takes the request over and frees it.
  /// The completion (markers, list marks, the "applied" notice, device priority, the
  /// next candidate after an automatic failure) comes with the apply worker.
  framework::LResult OnApplyDone(engine::ApplyRequest* request, framework::LParam result);
  /// WM_USER+2: offer the old-profile conversion; comes with the conversion dialogs.
  void OnOfferConversion();
  /// WM_USER+4 / +5: a notice for `adapter`; takes its text over. The popup and balloon
  /// come with the notices: until then the request is traced, never shown.
  void OnNotice(bool warning, AdapterEntry* adapter, std::unique_ptr<std::string> text);
  /// WM_USER+6 to +10 and +16: the monitor's and the wired probe's events; their work
  /// comes with the monitor loop, the wired probe and IP support.
  void OnEngineEvent(uint32_t message, framework::WParam wParam, framework::LParam lParam);
  /// WM_USER+11 / +12: device priority; comes with the device-priority policies.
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

  void offerAnimationItem(framework::FrameWindow& frame);
  void onUnlock();
  void shutdown();

  /// Traces that a message reached its handler whose work comes with a later room.
  void traceReached(uint32_t message, const char* what);

  Context context_;
  engine::EngineState engine_;
  bool sessionsRegistered_ = false;
  bool deviceSelectorEnabled_ = true;
  bool shutDown_ = false;
  framework::FrameWindow* frame_ = nullptr;
};

}  // namespace qrv::ui
