#pragma once
// CSystemTray: the program's icon in the taskbar's notification area. It puts the icon
// there, keeps its picture and tip current (the monitor thread and the user-interface
// thread both call SetIcon and SetTipText), opens the tray menu on a right click, shows
// or hides the main window on a left click, and adds the icon again when the taskbar is
// re-created. One object for the whole program.

#include "app/message_catalogue.h"
#include "app/program_options.h"
#include "framework/notify_area.h"
#include "framework/window.h"

#include <atomic>
#include <string>
#include <string_view>

namespace qrv::ui {

/// The texts and caption the tray uses.
inline constexpr const char* kErrorCaption = "Quorvane (3.0107.0216.01)";

class CSystemTray {
 public:
  /// What the tray needs from the program; all of it outlives the tray.
  struct Context {
    framework::Application& app;
    const app::MessageCatalogue& catalogue;
    const app::ProgramOptions& options;
    bool isAdmin;
    uint32_t osMajorVersion;
  };
  explicit CSystemTray(Context context);
  ~CSystemTray();  ///< takes the icon out (RemoveIcon)
  CSystemTray(const CSystemTray&) = delete;
  CSystemTray& operator=(const CSystemTray&) = delete;

  /// Adds the icon: `parent` (or the tray's own hidden window when null) receives
  /// `callbackMessage`; `id` is the tray menu's resource number. False (and nothing more
  /// works) on a system older than major version 4 or when the shell refuses the icon.
  /// User-interface thread.
  bool Create(framework::Window* parent, uint32_t callbackMessage, std::string_view tip, int icon, uint32_t id);

  /// Shows icon resource `icon`; false when the tray is not enabled. Any thread.
  bool SetIcon(int icon);
  /// Shows `tip` (cut to 127 bytes, never inside a character); false when not enabled.
  /// Any thread.
  bool SetTipText(std::string_view tip);
  /// Takes the icon out of the taskbar.
  void RemoveIcon();

  /// The reaction to the callback message; returns 0 when the message is not ours.
  /// User-interface thread.
  framework::LResult OnIconMessage(framework::WParam wParam, framework::LParam lParam);

  /// The window whose placement a left click changes and that owns the tray menu.
  void setMainWindow(framework::Window* main) { main_ = main; }

  bool enabled() const;
  /// The record as last handed to the shell (any thread).
  framework::TrayRecord record() const;

  /// The icon for a signal strength: 170, 169, 168, 167 or 166 for the first threshold
  /// of -40, -50, -60, -70, -80 dBm that `dBm` reaches; 165 below -80.
  static int signalIcon(int dBm);

 private:
  class HiddenWindow;
  void onTaskbarCreated();
  void showTrayMenu();
  void toggleMainWindow();
  void showMainWindow();

  Context context_;
  std::unique_ptr<HiddenWindow> hidden_;
  framework::Window* main_ = nullptr;
  // The record is written on the user-interface thread only: calls from the monitor are
  // sent there, so each change is filled in and handed to the shell as one step.
  framework::TrayRecord record_;
  std::atomic<bool> enabled_{false};
};

}  // namespace qrv::ui
