#pragma once
// Menus: a menu bar or pop-up made from a menu resource, changed at run time (check
// marks, an item's text by command, insert and remove by position), and tracked as a
// pop-up at a point with an owner window that receives the chosen command as WM_COMMAND.
// In a scripted run a MenuChooser picks the command instead of the user.

#include "framework/resources.h"
#include "framework/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace qrv::framework {

class Menu {
 public:
  struct Item {
    MenuItemTemplate::Kind kind = MenuItemTemplate::Kind::Command;
    int command = 0;
    std::string text;
    bool checked = false;
    bool grayed = false;
    std::unique_ptr<Menu> popup;
  };

  Menu() = default;
  /// Loads menu `id` in `language`; null when there is none.
  static std::unique_ptr<Menu> load(const ResourceTable& resources, int id, uint16_t language);
  static std::unique_ptr<Menu> fromItems(const std::vector<MenuItemTemplate>& items);

  int count() const { return static_cast<int>(items_.size()); }
  const Item* item(int position) const;
  /// The pop-up at a position, or null.
  Menu* subMenu(int position) const;
  /// Finds a command in this menu or its pop-ups.
  Item* findCommand(int command);
  const Item* findCommand(int command) const;

  /// Check marks by command (anywhere below) or by position (this menu).
  bool checkCommand(int command, bool on);
  bool checkPosition(int position, bool on);
  bool enableCommand(int command, bool on);
  /// Replaces an item's text by command; false when the menu has no such command.
  bool setTextByCommand(int command, const std::string& text);
  /// Inserts a command or a separator at `position` (-1 or past the end: append).
  bool insertCommand(int position, int command, const std::string& text);
  bool insertSeparator(int position);
  bool removeAt(int position);

  /// Items as text: "Text=command" with " [checked]" and " [grayed]", "-" for
  /// separators, "Text{...}" for pop-ups, joined by ", ".
  std::string describe() const;

  /// Called after every change (a frame rebuilds its bar).
  void setChangedHook(std::function<void()> hook) { changed_ = std::move(hook); }
  /// Builds the Qt menu; `chosen` gets the command of a triggered item.
  void fill(QMenu& menu, const std::function<void(int)>& chosen) const;

 private:
  void changed();
  std::vector<Item> items_;
  std::function<void()> changed_;
  Menu* root_ = nullptr;  // pop-ups report changes to the menu they belong to
};

/// Picks a command from a tracked pop-up in a scripted run (0: dismissed).
class MenuChooser {
 public:
  virtual ~MenuChooser() = default;
  virtual int choose(const Menu& popup) = 0;
};

/// Tracks pop-up menus for the Application.
class MenuTracker {
 public:
  explicit MenuTracker(Application& app) : app_(app) {}
  /// Shows `popup` at a screen point and waits (a nested loop) until it closes. The
  /// chosen command is posted to `owner` as WM_COMMAND and returned (0: none). Traced.
  int trackPopup(const Menu& popup, Point screen, Window& owner);
  /// A chooser for scripted runs (not owned; null: the user chooses).
  void setChooser(MenuChooser* chooser) { chooser_ = chooser; }
  /// Chooses `command` from the next pop-up tracked, before the chooser or the user
  /// (user-interface thread). A command the pop-up lacks or has grayed is not chosen and
  /// the trace says so; the pick is used up either way.
  void chooseNext(int command) { next_ = command; }

 private:
  int scriptedChoice(const Menu& popup, int command);
  Application& app_;
  MenuChooser* chooser_ = nullptr;
  std::optional<int> next_;
};

}  // namespace qrv::framework
