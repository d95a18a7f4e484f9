#pragma once
// NotifyArea: the taskbar's notification area as the program sees it. It keeps the tray
// records (window, identifier, flags, callback message, icon, tip, balloon) with add,
// modify and delete, shows each record through Qt's tray icon where the desktop has a
// tray, and is observable (records() and the "tray" trace channel) either way. A mouse
// action on an icon reaches the record's window as its callback message (word parameter:
// the identifier; long parameter: the mouse message). restartShell() plays the shell
// being restarted: the icons are gone and "TaskbarCreated" goes to every top-level window.

#include "framework/geometry.h"
#include "framework/messages.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSystemTrayIcon;

namespace qrv::framework {

class Application;

/// Which fields of a record a call applies (the system's numbers).
inline constexpr uint32_t kNifMessage = 0x01;
inline constexpr uint32_t kNifIcon = 0x02;
inline constexpr uint32_t kNifTip = 0x04;
inline constexpr uint32_t kNifInfo = 0x10;

/// The longest texts the shell keeps, in UTF-8 bytes (a cut never splits a character).
inline constexpr size_t kTrayTipMax = 127;
inline constexpr size_t kTrayBalloonTextMax = 255;
inline constexpr size_t kTrayBalloonTitleMax = 63;

/// One icon's record.
struct TrayRecord {
  WindowHandle window = 0;
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callbackMessage = 0;
  int icon = 0;  ///< icon resource number (0: none)
  std::string tip;
  std::string balloonText;
  std::string balloonTitle;
  uint32_t balloonTimeoutMs = 0;
  uint32_t balloonIcon = 0;  ///< 0 none, 1 information, 2 warning, 3 error
};

class NotifyArea {
 public:
  /// `useSystemTray`: show records through Qt's tray icon when the desktop has a tray.
  NotifyArea(Application& app, bool useSystemTray);
  ~NotifyArea();

  /// Adds an icon with the fields its flags name; false when (window, id) is there already
  /// or the shell refuses (setAccepting(false)). Any thread.
  bool add(const TrayRecord& record);
  /// Changes the fields its flags name; false when there is no such icon. Any thread.
  bool modify(const TrayRecord& record);
  /// Takes an icon out; false when there is none. Any thread.
  bool remove(WindowHandle window, uint32_t id);

  /// The records, in the order they were added.
  std::vector<TrayRecord> records() const;
  std::optional<TrayRecord> find(WindowHandle window, uint32_t id) const;
  /// True when the records are shown through a real tray.
  bool visibleInTray() const { return useTray_; }
  /// Where the real tray shows an icon, in screen pixels; an empty rectangle when it is
  /// not shown there (no tray, no such icon, or not embedded yet).
  Rect trayGeometry(WindowHandle window, uint32_t id) const;

  /// A mouse action on an icon (kWmLButtonDown, kWmRButtonUp, ...), as the user gives it:
  /// posts the callback message to the record's window. False when there is no such icon.
  bool click(WindowHandle window, uint32_t id, uint32_t mouseMessage);
  /// The shell restarts: every icon is gone, then "TaskbarCreated" is posted to every
  /// top-level window.
  void restartShell();
  /// The number of the "TaskbarCreated" message.
  uint32_t taskbarCreatedMessage() const { return taskbarCreated_; }
  /// Makes the shell refuse (false) or accept new icons, for failure tests.
  void setAccepting(bool on) { accepting_ = on; }

 private:
  struct Entry {
    TrayRecord record;
    std::unique_ptr<QSystemTrayIcon> icon;
  };
  Entry* entry(WindowHandle window, uint32_t id);
  void apply(Entry& e, const TrayRecord& r, uint32_t flags);
  void showInTray(Entry& e, uint32_t flags);
  void traceChange(const char* what, const TrayRecord& r, uint32_t flags);

  Application& app_;
  bool useTray_;
  bool accepting_ = true;
  uint32_t taskbarCreated_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace qrv::framework
