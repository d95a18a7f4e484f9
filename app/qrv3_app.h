#pragma once
// CQRV3App: the program's start and end. Start-up, in order: the administrator check,
// the single-instance mutex (a second start brings the first forward and ends), the wait
// for the system's wireless service, the language and template table, the main frame
// with its tray icon, the main view (driver opened, version checked) and its initial
// update, the four further pages, and the frame shown unless started from the Run entry.

#include "app/command_service.h"
#include "app/main_frame.h"
#include "common/message_catalogue.h"
#include "app/program_ports.h"
#include "common/template_table.h"
#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "platform/instance_channel.h"
#include "platform/named_mutex.h"
#include "ui/colour_scheme.h"
#include "ui/pages.h"
#include "ui/qrv3_view.h"
#include "ui/system_tray.h"

#include <array>
#include <memory>

namespace qrv::app {

/// The single-instance mutex and the main window's title.
inline constexpr std::string_view kInstanceMutexName = "The Program of QRV3";
inline constexpr std::string_view kMainWindowTitle = "Quorvane";

/// How long the listener waits for the program's answer to a command (an apply's
/// result included), in real time.
inline constexpr uint32_t kCommandAnswerMs = 60000;

/// How start-up ended.
enum class StartResult {
  running,         ///< the program runs
  secondInstance,  ///< another copy runs: end silently (exit code 0)
  failed,          ///< the driver is missing or of another version, or a window failed: exit code -1
};

class CQRV3App {
 public:
  CQRV3App(framework::Application& app, ProgramPorts& ports);
  ~CQRV3App();
  CQRV3App(const CQRV3App&) = delete;
  CQRV3App& operator=(const CQRV3App&) = delete;

  /// Runs start-up (user-interface thread).
  StartResult InitInstance();
  /// Ends the program's work and destroys its windows, in the order of the shutdown.
  void ExitInstance();

  /// True when `commandLine` carries the autostart flag (case-sensitive substring).
  static bool startedFromRunEntry(const std::string& commandLine);

  /// What a second start asks of this one: find the main window by its title, centre it
  /// when it is parked below -1000, show it and bring it to the foreground.
  void bringForward();

  // For tests and the runner.
  bool isAdmin() const { return isAdmin_; }
  const common::MessageCatalogue* catalogue() const { return catalogue_.get(); }
  CMainFrame* frame() const { return frame_.get(); }
  ui::CQRV3View* view() const { return view_.get(); }
  ui::CSystemTray* tray() const { return tray_.get(); }
  driver::DriverChannel& driver() { return driver_; }
  netconfig::AdapterTable& adapters() { return adapters_; }
  common::ProgramOptions& options() { return options_; }
  ui::Page* page(int key) const;
  /// Shows the page with `key` (101 main view) in the frame through the page switch.
  void switchToPage(int key);
  /// Opens the profile editor on a copy of `record`: the wireless page first for a
  /// wireless profile, the TCP/IP page alone for a wired one.
  void editProfile(const profiles::ProfileRecord& record);
  /// The profile the editor works on.
  const profiles::ProfileRecord& editorRecord() const { return editorRecord_; }

 private:
  bool takeInstanceMutex();
  /// The listener thread's wait for the answer to command `words`.
  std::optional<CommandAnswer> askProgram(const std::vector<std::string>& words);
  StartResult createMainWindows(common::Language language);
  bool createPages();
  /// Shows the page with `key` through the page switch (the frame's commands).
  void showPage(int key);
  /// A page's change of page: `page` (null: the previous one) with its notification
  /// for the main view and its fade style.
  void goToPage(framework::FormView* page, int notification, int fadeStyle);
  /// The save request of the editor's last page: stores the record.
  void saveEditedProfile();
  /// Command 32775, the management switch: exclusive mode turned over.
  void switchExclusiveMode();

  framework::Application& app_;
  ProgramPorts& ports_;
  bool isAdmin_ = false;
  common::ProgramOptions options_;
  std::unique_ptr<common::MessageCatalogue> catalogue_;
  std::unique_ptr<common::DialogTemplateTable> templates_;
  std::unique_ptr<platform::NamedMutex> instanceMutex_;
  std::unique_ptr<platform::InstanceListener> instanceListener_;
  /// Made with the main view; answers the command line on the user-interface thread.
  std::unique_ptr<CommandService> commands_;
  std::shared_ptr<CommandGate> commandGate_ = std::make_shared<CommandGate>();
  driver::DriverChannel driver_;
  /// Program-wide; its texts come from the catalogue once the language is known.
  netconfig::AdapterTable adapters_;
  /// Program-wide, so the effect library is loaded once at most; outlives the windows.
  ui::EffectHost effects_;
  std::unique_ptr<ui::CSystemTray> tray_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<ui::CQRV3View> view_;
  std::array<std::unique_ptr<ui::Page>, 4> pages_;
  std::unique_ptr<common::StartWithWindows> startWithWindows_;
  profiles::ProfileRecord editorRecord_;
};

}  // namespace qrv::app
