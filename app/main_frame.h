#pragma once
// CMainFrame: the main window. Made off-screen and hidden; closing it only hides it (the
// program lives on in the tray) and the tray's Exit ends the program. Its commands: the
// animation effect switch, Setting, Open, the management switch, About and Help; power
// broadcasts are passed on to the main view.

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "common/template_table.h"
#include "framework/frame_window.h"
#include "platform/display_devices.h"
#include "ui/effect_host.h"
#include "ui/system_tray.h"

#include <functional>

namespace qrv::app {

class CMainFrame : public framework::FrameWindow {
 public:
  /// Style of the main frame: the framework's frame style less maximise, the maximise
  /// box, the sizing border, both scroll bars and add-to-title.
  static constexpr uint32_t kStyleMask = 0xFECA7FFFu;
  static constexpr uint32_t kFrameworkFrameStyle = 0x00CF8000u;  // overlapped window + add-to-title
  /// Where the frame is made: far off the screen until start-up shows it.
  static constexpr int32_t kParkedAt = -2048;

  struct Context {
    framework::Application& app;
    const common::MessageCatalogue& catalogue;
    const common::DialogTemplateTable& templates;
    ui::CSystemTray& tray;
    bool isAdmin;
    std::string programDir;  ///< where the help files are
    ui::EffectHost& effects;             ///< the About box's animation
    platform::DisplayDevices& displays;  ///< which graphics adapter the machine has
  };
  explicit CMainFrame(Context context);

  /// Creates the frame (and with it the tray icon) with document resource `docResource`
  /// (128 Korean, 129 English: the menu).
  bool Create(int docResource);

  /// The options and view the commands work on; set once the view exists.
  void attach(common::ProgramOptions* options, framework::Window* view, std::function<void(int pageKey)> switchPage) {
    options_ = options;
    view_ = view;
    switchPage_ = std::move(switchPage);
  }

  /// The management switch (command 32775): turns exclusive mode over. Unset, the
  /// command flips the option alone.
  void setOnExclusiveSwitch(std::function<void()> onSwitch) { onExclusiveSwitch_ = std::move(onSwitch); }

  /// Centres the frame on the full screen (signed integer arithmetic).
  void centre();

  /// The page shown before the present one (null: none yet); the page switch keeps it.
  framework::FormView*& previousPage() { return previousPage_; }

 protected:
  void onCreate() override;
  void onClose() override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;

 private:
  void toggleAnimation();
  void showAbout();
  void showHelp();

  Context context_;
  common::ProgramOptions* options_ = nullptr;
  framework::Window* view_ = nullptr;
  std::function<void(int)> switchPage_;
  std::function<void()> onExclusiveSwitch_;
  bool aboutOpen_ = false;
  framework::FormView* previousPage_ = nullptr;
};

}  // namespace qrv::app
