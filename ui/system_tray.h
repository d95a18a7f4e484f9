#pragma once
// CSystemTray: the program's icon in the taskbar's notification area. It puts the icon
// there, keeps its picture and tip current (the monitor thread and the user-interface
// thread both call SetIcon and SetTipText), opens the tray menu on a right click, shows
// or hides the main window on a left click, and adds the icon again when the taskbar is
// re-created. It also carries the notices: ShowNotice shows each as a popup window, as a
// balloon over the icon, or not at all, as the notice-style option says. One object for
// the whole program.

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "framework/notify_area.h"
#include "framework/window.h"
#include "ui/popup_notice.h"

#include <atomic>
#include <memory>
#include <optional>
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
    const common::MessageCatalogue& catalogue;
    const common::ProgramOptions& options;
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

  /// Shows a notice of `kind` (NoticeKind, 0 to 2; any other shows nothing) with its
  /// formatted `text` about the adapter of display name `adapterName` (nullopt: none).
  /// DisablePopup, read at each call, decides: 0 a popup window (dropped while the screen
  /// saver runs), 1 a balloon over the icon ("[short name]\n" before the text when an
  /// adapter is named), any other value nothing. Runs on the user-interface thread (a
  /// call from another thread waits for it there).
  void ShowNotice(int kind, std::string_view text, std::optional<std::string_view> adapterName);
  /// The popups, once the tray was created (null before, and on a system that has none).
  PopupNotices* popups() { return popups_.get(); }

  /// The balloon's text: "[" shortAdapterName "]\n" before `text` when an adapter is
  /// named, cut to 255 bytes.
  static std::string balloonText(std::string_view text, std::optional<std::string_view> adapterName);
  /// The balloon icon of a notice kind: information (1), or error (3) for a warning.
  static uint32_t balloonIcon(int kind);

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
  void showBalloon(int kind, std::string_view text, std::optional<std::string_view> adapterName);

  Context context_;
  std::unique_ptr<HiddenWindow> hidden_;
  std::unique_ptr<PopupNotices> popups_;
  framework::Window* main_ = nullptr;
  // The record is written on the user-interface thread only: calls from the monitor are
  // sent there, so each change is filled in and handed to the shell as one step.
  framework::TrayRecord record_;
  /// Whether the shell holds record_'s picture and tip (then the same again is no change).
  bool iconShown_ = false;
  bool tipShown_ = false;
  std::atomic<bool> enabled_{false};
};

}  // namespace qrv::ui
