/*
 * Builds a tree of menu items from resource templates, edits it in place and shows it as a pop-up
 * that yields one command number. A pop-up item owns its nested menu, which points back to its
 * parent through root_, so an edit made through these methods climbs to the outermost menu and
 * runs the hook there. Tracking takes its command from a one-time pick, else a chooser, else a
 * QMenu filled from the items; a nonzero result is then posted to the owner.
 */
#include "framework/menu.h"

#include <QAction>
#include <QMenu>

namespace qrv::framework {

std::unique_ptr<Menu> Menu::load(const ResourceTable& resources, int id, uint16_t language) {
  const MenuTemplate* t = resources.menu(id, language);
  return t ? fromItems(t->items) : nullptr;
}

std::unique_ptr<Menu> Menu::fromItems(const std::vector<MenuItemTemplate>& items) {
  auto menu = std::make_unique<Menu>();
  for (const MenuItemTemplate& t : items) {
    Item item;
    item.kind = t.kind;
    item.command = t.command;
    item.text = t.text;
    item.checked = t.checked;
    item.grayed = t.grayed;
    if (t.kind == MenuItemTemplate::Kind::Popup) {
      item.popup = fromItems(t.items);
      // root_ is the direct parent, not the outermost menu. The raw pointer holds because the
      // parent sits on the heap and owns this pop-up.
      item.popup->root_ = menu.get();
    }
    menu->items_.push_back(std::move(item));
  }
  return menu;
}

void Menu::changed() {
  Menu* m = this;
  while (m->root_) m = m->root_;
  // The outermost menu's hook alone runs, once the edit is in place; a hook set on a nested menu
  // is passed over.
  if (m->changed_) m->changed_();
}

const Menu::Item* Menu::item(int position) const {
  return position >= 0 && position < count() ? &items_[static_cast<size_t>(position)] : nullptr;
}

Menu* Menu::subMenu(int position) const {
  const Item* i = item(position);
  return i ? i->popup.get() : nullptr;
}

// Searches depth first in item order, so a pop-up's commands come before the items after it and
// the first of several duplicates wins. A pop-up's own command number is never matched.
Menu::Item* Menu::findCommand(int command) {
  for (Item& i : items_) {
    if (i.kind == MenuItemTemplate::Kind::Command && i.command == command) return &i;
    if (i.popup) {
      if (Item* found = i.popup->findCommand(command)) return found;
    }
  }
  return nullptr;
}

const Menu::Item* Menu::findCommand(int command) const { return const_cast<Menu*>(this)->findCommand(command); }

bool Menu::checkCommand(int command, bool on) {
  Item* i = findCommand(command);
  if (!i) return false;
  i->checked = on;
  changed();
  return true;
}

bool Menu::checkPosition(int position, bool on) {
  if (position < 0 || position >= count()) return false;
  items_[static_cast<size_t>(position)].checked = on;
  changed();
  return true;
}

bool Menu::enableCommand(int command, bool on) {
  Item* i = findCommand(command);
  if (!i) return false;
  i->grayed = !on;
  changed();
  return true;
}

bool Menu::setTextByCommand(int command, const std::string& text) {
  Item* i = findCommand(command);
  if (!i) return false;
  i->text = text;
  changed();
  return true;
}

bool Menu::insertCommand(int position, int command, const std::string& text) {
  // The end is a valid place too: with 3 items, positions 3, -1 and 9 all append.
  if (position < 0 || position > count()) position = count();
  Item i;
  i.command = command;
  i.text = text;
  items_.insert(items_.begin() + position, std::move(i));
  changed();
  return true;
}

bool Menu::insertSeparator(int position) {
  if (position < 0 || position > count()) position = count();
  Item i;
  i.kind = MenuItemTemplate::Kind::Separator;
  items_.insert(items_.begin() + position, std::move(i));
  changed();
  return true;
}

bool Menu::removeAt(int position) {
  if (position < 0 || position >= count()) return false;
  // Removing a pop-up item destroys its whole nested menu, and later items move down one position.
  items_.erase(items_.begin() + position);
  changed();
  return true;
}

// A pop-up recurses: File holding Open (7), a separator and a grayed Save (8) gives "File{Open=7,
// -, Save=8 [grayed]}".
std::string Menu::describe() const {
  std::string s;
  for (size_t n = 0; n < items_.size(); ++n) {
    const Item& i = items_[n];
    if (n) s += ", ";
    switch (i.kind) {
      case MenuItemTemplate::Kind::Separator: s += "-"; break;
      case MenuItemTemplate::Kind::Popup: s += i.text + "{" + i.popup->describe() + "}"; break;
      case MenuItemTemplate::Kind::Command:
        s += i.text + "=" + std::to_string(i.command);
        if (i.checked) s += " [checked]";
        if (i.grayed) s += " [grayed]";
        break;
    }
  }
  return s;
}

void Menu::fill(QMenu& menu, const std::function<void(int)>& chosen) const {
  for (const Item& i : items_) {
    switch (i.kind) {
      case MenuItemTemplate::Kind::Separator: menu.addSeparator(); break;
      case MenuItemTemplate::Kind::Popup: {
        QMenu* sub = menu.addMenu(QString::fromStdString(i.text));
        i.popup->fill(*sub, chosen);
        break;
      }
      case MenuItemTemplate::Kind::Command: {
        QAction* a = menu.addAction(QString::fromStdString(i.text));
        // Qt shows a check mark only on a checkable action. A click toggles the action, not the
        // Item.
        a->setCheckable(i.checked);
        a->setChecked(i.checked);
        a->setEnabled(!i.grayed);
        const int command = i.command;
        // Command and callback are captured by value because the connection outlives this call.
        QObject::connect(a, &QAction::triggered, &menu, [chosen, command] { chosen(command); });
        break;
      }
    }
  }
}

int MenuTracker::scriptedChoice(const Menu& popup, int command) {
  const Menu::Item* item = popup.findCommand(command);
  if (item == nullptr) {
    app_.traceLine("menu", "command " + std::to_string(command) + " is not in the menu");
    return 0;
  }
  if (item->grayed) {
    app_.traceLine("menu", "command " + std::to_string(command) + " is grayed");
    return 0;
  }
  return command;
}

int MenuTracker::trackPopup(const Menu& popup, Point screen, Window& owner) {
  return app_.call([&] {
    app_.traceLine("menu", "popup " + popup.describe());
    int command = 0;
    if (next_) {
      command = scriptedChoice(popup, *next_);
      // A refused pick gives 0; it does not fall back to the chooser or the user.
      next_.reset();
    } else if (chooser_) {
      command = chooser_->choose(popup);
    } else {
      QMenu menu(owner.widget());
      bool closed = false;
      popup.fill(menu, [&command](int c) { command = c; });
      QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&] {
        closed = true;
        app_.wake();
      });
      menu.popup(QPoint(screen.x, screen.y));
      // The triggered action arrives after aboutToHide; one more round of the loop lets it.
      app_.runModal([&] { return closed; });
      app_.runModalFor([] { return false; }, 0);
    }
    app_.traceLine("menu", "chosen " + std::to_string(command));
    // The owner's window may have been destroyed while the menu was open, so that is checked
    // first. The message carries just 16 bits of the command.
    if (command != 0 && owner.exists()) owner.post(kWmCommand, makeWParam(static_cast<uint16_t>(command), 0), 0);
    return command;
  });
}

}  // namespace qrv::framework
