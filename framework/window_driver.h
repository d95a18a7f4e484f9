#pragma once
// WindowDriver: does what a user does to the program's windows, for a scripted run and
// for tests: clicks a control, types into an edit, picks a combo item or a list row,
// ticks a check box or picks a radio button, presses Enter or Escape, chooses a menu
// command, clicks the tray icon; and reads a window's controls into the trace as the
// screen shows them. Every action goes through what a real one sends: a click is the
// control's own click (BN_CLICKED to its parent), a pick is CBN_SELCHANGE or the list's
// NM_CLICK, a key is a key press delivered to the focused window, a menu command is a
// posted WM_COMMAND, a tray click is the icon's callback messages. A hidden or disabled
// control (or one in a disabled window) refuses, and a window or control that is not
// there is reported; the result of every action is one line on the "drive" channel.

#include "framework/menu.h"
#include "framework/window.h"

#include <optional>
#include <string>
#include <vector>

namespace qrv::framework {

class Control;

/// Which window an action works on: the first top-level window (visible ones first, in
/// z-order) whose title and class match; with `page`, the child form view of that run-time
/// class inside it (a frame's page). A frame without `page` means its active view.
struct WindowTarget {
  std::optional<std::string> title;  ///< the exact title; none: any
  std::string className;             ///< "" any
  std::string page;                  ///< "" none
};

enum class DriveKind {
  Click,          ///< a push button, check box or radio button
  Type,           ///< an edit (replace or append) or an IPv4 address field ("a.b.c.d")
  Pick,           ///< a combo item or a list row, by index or by text
  Check,          ///< tick or untick a check box; pick a radio button
  Enter,          ///< the Enter key to the focused window
  Escape,         ///< the Escape key to the focused window
  Menu,           ///< a command of the window's menu bar
  TrayClick,      ///< a mouse action on the tray icon
  TrayMenu,       ///< right-click on the tray icon and choose a command of its menu
  TraceControls,  ///< the window's controls as readable lines on the "controls" channel
};

enum class TrayButton { Left, Double, Right };

struct DriveAction {
  DriveKind kind = DriveKind::Click;
  WindowTarget target;
  int control = 0;                  ///< Click, Type, Pick, Check: the control's template id
  std::string text;                 ///< Type
  bool append = false;              ///< Type: after the present text
  std::optional<int> index;         ///< Pick: the item or row number
  std::optional<std::string> item;  ///< Pick: the item's text (a list row's first cell)
  bool on = true;                   ///< Check
  int command = 0;                  ///< Menu, TrayMenu
  TrayButton button = TrayButton::Left;  ///< TrayClick
};

/// The timeline's name of an action kind ("click", "trace_controls", ...).
const char* driveKindName(DriveKind kind);
/// The kind of a timeline action name; nullopt for none.
std::optional<DriveKind> driveKindOf(const std::string& name);

/// Takes actions from any thread (a scenario's timeline).
class WindowActions {
 public:
  virtual ~WindowActions() = default;
  /// Queues `action`; it runs on the user-interface thread when the loop (or a modal loop
  /// inside it) next handles its queue.
  virtual void requestAction(const DriveAction& action) = 0;
};

class WindowDriver final : public WindowActions {
 public:
  /// `app` outlives the driver.
  explicit WindowDriver(Application& app) : app_(app) {}

  /// Carries the action out now (user-interface thread) and traces its result. True when
  /// it was done, false when refused or when its window or control is not there.
  bool perform(const DriveAction& action);
  void requestAction(const DriveAction& action) override;

  /// The readable lines of a window's controls: a line for the window, one per control
  /// (Control::state) in template order, and after a list one line per row.
  static std::vector<std::string> controlLines(const Window& container);

 private:
  struct Found {
    Window* top = nullptr;
    Window* container = nullptr;  ///< the page or active view, else the window itself
    std::string name;             ///< how the trace names it
  };
  bool find(const DriveAction& a, Found* out);
  Control* findControl(const DriveAction& a, const Found& f);
  /// Why the user could not use `control` now ("" when usable).
  static std::string refusal(const Control& control);
  bool click(const DriveAction& a, const Found& f);
  bool type(const DriveAction& a, const Found& f);
  bool pick(const DriveAction& a, const Found& f);
  bool check(const DriveAction& a, const Found& f);
  bool key(const DriveAction& a, const Found& f);
  bool menu(const DriveAction& a, const Found& f);
  bool trayClick(const DriveAction& a);
  bool trayMenu(const DriveAction& a);
  bool traceControls(const Found& f);
  bool done(const std::string& line, bool ok);

  Application& app_;
};

}  // namespace qrv::framework
