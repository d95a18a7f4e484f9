#pragma once
// CQRV3View: the main view. It lives as long as the program and owns the engine's
// objects; this file holds its life: construction (events, list lock, options), creation
// (the driver opened and its version checked), the initial update (session
// notifications, the animation menu item, the tray tip, the run event), the session
// changes (lock closes the driver, unlock reopens it) and the shutdown in its order.
// The main page's contents come with the main page itself.

#include "app/message_catalogue.h"
#include "app/program_options.h"
#include "app/program_ports.h"
#include "app/template_table.h"
#include "driver/driver_channel.h"
#include "framework/form.h"
#include "framework/frame_window.h"
#include "platform/sessions.h"
#include "platform/sync.h"
#include "ui/system_tray.h"

#include <memory>

namespace qrv::ui {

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
  platform::Event& runEvent() { return runEvent_; }
  platform::Event& listRebuildEvent() { return listRebuildEvent_; }
  platform::Event& probeStopEvent() { return probeStopEvent_; }
  platform::CriticalSection& listLock() { return listLock_; }
  bool consoleDisconnected() const { return consoleDisconnected_; }
  /// The device selector's state (there is no selector yet: it comes with the main page).
  bool deviceSelectorEnabled() const { return deviceSelectorEnabled_; }

  /// A session change as the view's session-change message carries it.
  void OnSessionChange(uint32_t event);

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

  Context context_;
  platform::Event runEvent_;
  platform::Event listRebuildEvent_;
  platform::Event probeStopEvent_;
  platform::CriticalSection listLock_;
  bool sessionsRegistered_ = false;
  bool consoleDisconnected_ = false;
  bool deviceSelectorEnabled_ = true;
  bool shutDown_ = false;
  framework::FrameWindow* frame_ = nullptr;
};

}  // namespace qrv::ui
