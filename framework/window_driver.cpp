/*
 * Carries out scripted user actions (clicks, typing, picks, keys, menu and tray choices) on the
 * framework's own windows and traces the outcome of each as a "drive" line. An action enters
 * through requestAction or perform, which runs it through the application's call; tray actions go
 * straight to the notify area, while the others first have find choose a window and a container
 * inside it. The handlers then look up the control, refuse what a user could not do (hidden,
 * disabled, read-only, grayed), trace, and only then act. That order matters, because acting can
 * run handlers that trace lines of their own or close the window. A separate path lists the state
 * of a container's controls instead of changing anything.
 */
#include "framework/window_driver.h"

#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/form.h"
#include "framework/frame_window.h"
#include "framework/ip_address.h"
#include "framework/list_view.h"
#include "framework/notify_area.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace qrv::framework {

namespace {

// Read in both directions, by driveKindName and driveKindOf, so a kind left out of this table is
// traced as "?" and cannot be reached by name.
constexpr std::pair<DriveKind, const char*> kKindNames[] = {
    {DriveKind::Click, "click"},         {DriveKind::Type, "type"},
    {DriveKind::Pick, "pick"},           {DriveKind::Check, "check"},
    {DriveKind::Enter, "enter"},         {DriveKind::Escape, "escape"},
    {DriveKind::Menu, "menu"},           {DriveKind::TrayClick, "tray_click"},
    {DriveKind::TrayMenu, "tray_menu"},  {DriveKind::TraceControls, "trace_controls"},
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// How the trace names a window the user sees: its class and its title.
std::string windowName(const Window& w) { return w.className() + " " + quoted(w.title()); }

// Text for the "no window" message. Class Main with title Setup gives Main "Setup", and a target
// with neither gives "of any title". A title that is set but empty still prints as a pair of
// quotes, because matches treats it as a real condition.
std::string describeTarget(const WindowTarget& t) {
  std::string s;
  if (!t.className.empty()) s = t.className;
  if (t.title) s += (s.empty() ? "" : " ") + quoted(*t.title);
  if (s.empty()) s = "of any title";
  return s;
}

// An empty class name or an unset title matches anything, so a target with neither accepts every
// window. Both comparisons are exact.
bool matches(const Window& w, const WindowTarget& t) {
  if (!t.className.empty() && w.className() != t.className) return false;
  return !t.title || w.title() == *t.title;
}

// The first form view of run-time class `cls` below `w`, depth first.
Window* findPage(const Window& w, const std::string& cls) {
  for (Window* c : w.children()) {
    if (dynamic_cast<FormView*>(c) != nullptr && c->className() == cls) return c;
    if (Window* found = findPage(*c, cls)) return found;
  }
  return nullptr;
}

// The controls of a container as the user meets them: a form's in template order, else
// every control below it, depth first.
std::vector<Control*> controlsOf(const Window& container) {
  // The recursion below comes back through this test, so a form nested in another container also
  // contributes its controls in its own order.
  if (const auto* form = dynamic_cast<const Form*>(&container)) return form->controls();
  std::vector<Control*> out;
  for (Window* c : container.children()) {
    if (auto* control = dynamic_cast<Control*>(c)) out.push_back(control);
    for (Control* below : controlsOf(*c)) out.push_back(below);
  }
  return out;
}

// The window a Qt widget belongs to (the nearest host up its parents), or null.
Window* windowOfWidget(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    // A host whose sink is null or is not a Window does not end the search; the walk goes on to
    // the next parent widget.
    if (auto* host = dynamic_cast<HostBase*>(w)) {
      if (auto* window = dynamic_cast<Window*>(host->sink)) return window;
    }
  }
  return nullptr;
}

// A window counts as inside itself, and a null w is inside nothing. A caller that wants strict
// descendants must exclude the container itself, as key() does.
bool inside(const Window* w, const Window& container) {
  for (; w != nullptr; w = w->parent()) {
    if (w == &container) return true;
  }
  return false;
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. For
// example, the two bytes C3 A9 (e with an acute accent) count as one, since A9 & C0 is 80.
size_t characters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// "a static", "an edit": the kind with its article, for the refusals.
std::string aKind(const Control& c) {
  const std::string kind = controlKindName(c.kind());
  return (std::string("aeiou").find(kind.front()) != std::string::npos ? "an " : "a ") + kind;
}

std::string controlName(const Control& c) { return std::string(controlKindName(c.kind())) + " " + std::to_string(c.id()); }

// "a.b.c.d" into its four fields; false for another shape.
bool splitAddress(const std::string& text, std::vector<std::string>* fields) {
  fields->assign(1, "");
  for (char ch : text) {
    if (ch == '.') {
      fields->emplace_back();
    } else if (ch >= '0' && ch <= '9' && fields->back().size() < 3) {
      fields->back() += ch;
    } else {
      return false;
    }
  }
  return fields->size() == 4;
}

}  // namespace

const char* driveKindName(DriveKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "?";
}

std::optional<DriveKind> driveKindOf(const std::string& name) {
  for (const auto& [k, n] : kKindNames) {
    if (name == n) return k;
  }
  return std::nullopt;
}

// The action is captured by value because the call may run after the caller's object is gone. The
// result of perform is dropped here, so the trace is the only report of success or refusal.
void WindowDriver::requestAction(const DriveAction& action) {
  app_.postCall([this, action] { perform(action); });
}

// Hands ok straight back, so that a handler can trace its outcome and return it in one statement.
bool WindowDriver::done(const std::string& line, bool ok) {
  app_.traceLine("drive", line);
  return ok;
}

// Capturing by reference is fine here because call returns the lambda's result and so has finished
// before perform returns. The tray kinds are handled before find because they name no window.
bool WindowDriver::perform(const DriveAction& a) {
  return app_.call([&] {
    if (a.kind == DriveKind::TrayClick) return trayClick(a);
    if (a.kind == DriveKind::TrayMenu) return trayMenu(a);
    Found f;
    if (!find(a, &f)) return false;
    switch (a.kind) {
      case DriveKind::Click: return click(a, f);
      case DriveKind::Type: return type(a, f);
      case DriveKind::Pick: return pick(a, f);
      case DriveKind::Check: return check(a, f);
      case DriveKind::Enter:
      case DriveKind::Escape: return key(a, f);
      case DriveKind::Menu: return menu(a, f);
      case DriveKind::TraceControls: return traceControls(f);
      default: return false;
    }
  });
}

// Fills out only on success; on failure it has already traced why. With a hidden A, then visible B
// and C in z-order, the candidates are tried as B, C, A.
bool WindowDriver::find(const DriveAction& a, Found* out) {
  std::vector<Window*> candidates;
  for (Window* w : app_.topLevelWindows()) {
    if (matches(*w, a.target)) candidates.push_back(w);
  }
  // Visible windows first, each group in z-order: what the user sees is what is meant.
  std::stable_partition(candidates.begin(), candidates.end(), [](Window* w) { return w->visible(); });
  const std::string verb = driveKindName(a.kind);
  if (candidates.empty()) return done(verb + ": no window " + describeTarget(a.target), false);
  for (Window* top : candidates) {
    Window* container = top;
    // With a page asked for, a candidate lacking it is passed over, so a hidden window that has
    // the page wins over a visible one that does not. Without a page, a frame stands for its
    // active view, so control ids are looked up there and not in the frame.
    if (!a.target.page.empty()) {
      container = findPage(*top, a.target.page);
      if (container == nullptr) continue;
    } else if (auto* frame = dynamic_cast<FrameWindow*>(top); frame && frame->activeView()) {
      container = frame->activeView();
    }
    out->top = top;
    out->container = container;
    out->name = windowName(*top) + (container == top ? "" : " page " + container->className());
    return true;
  }
  return done(verb + " " + windowName(*candidates.front()) + ": no page " + a.target.page, false);
}

// Traces the miss itself, so callers simply return false on null. Outside a form, the first child
// with the id must be a Control; another kind of window with that id is reported as no control.
Control* WindowDriver::findControl(const DriveAction& a, const Found& f) {
  Control* c = nullptr;
  if (auto* form = dynamic_cast<Form*>(f.container)) {
    c = form->control(a.control);
  } else {
    c = dynamic_cast<Control*>(f.container->childById(a.control));
  }
  if (c == nullptr) done(std::string(driveKindName(a.kind)) + " " + f.name + ": no control " + std::to_string(a.control), false);
  return c;
}

// Returns an empty string when the control may be used. The parents' enabled state is walked
// separately so that a control enabled in itself is still refused inside a disabled window.
std::string WindowDriver::refusal(const Control& control) {
  if (!control.visible()) return "hidden";
  if (!control.enabled()) return "disabled";
  for (const Window* w = control.parent(); w != nullptr; w = w->parent()) {
    if (!w->enabled()) return "the window is disabled";
  }
  return "";
}

bool WindowDriver::click(const DriveAction& a, const Found& f) {
  Control* c = findControl(a, f);
  if (c == nullptr) return false;
  const std::string line = "click " + f.name + " " + controlName(*c);
  if (const std::string why = refusal(*c); !why.empty()) return done(line + ": refused, " + why, false);
  if (auto* button = dynamic_cast<PushButton*>(c)) {
    // Traced before the click, so this line precedes anything the click's handlers trace. Nothing
    // reads the control or its window afterwards, since a handler may have closed them.
    done(line, true);
    button->click();
    return true;
  }
  if (auto* check = dynamic_cast<CheckButton*>(c)) {
    done(line, true);
    check->click();
    return true;
  }
  return done(line + ": refused, " + aKind(*c) + " takes no clicks", false);
}

bool WindowDriver::type(const DriveAction& a, const Found& f) {
  Control* c = findControl(a, f);
  if (c == nullptr) return false;
  const std::string line = "type " + f.name + " " + controlName(*c);
  if (const std::string why = refusal(*c); !why.empty()) return done(line + ": refused, " + why, false);
  // What was typed is never traced (it may be a key): only how much.
  const size_t n = characters(a.text);
  const std::string count = std::to_string(n) + (n == 1 ? " character" : " characters");
  if (auto* edit = dynamic_cast<Edit*>(c)) {
    if (edit->style() & kEsReadOnly) return done(line + ": refused, read-only", false);
    done(line + (a.append ? ": appended " : ": ") + count, true);
    // The edit is given the complete new text, so appending "c" to "ab" types "abc", while the
    // trace counts only the one added character.
    edit->type(a.append ? edit->text() + a.text : a.text);
    return true;
  }
  if (auto* address = dynamic_cast<IpAddress*>(c)) {
    std::vector<std::string> fields;
    // Appending is refused before the text is even split, as the four fields are always filled
    // together.
    if (a.append || !splitAddress(a.text, &fields)) {
      return done(line + ": refused, an address field takes four numbers a.b.c.d", false);
    }
    done(line + ": " + count, true);
    for (int i = 0; i < 4; ++i) address->typeField(i, fields[static_cast<size_t>(i)]);
    return true;
  }
  return done(line + ": refused, " + aKind(*c) + " takes no typing", false);
}

bool WindowDriver::pick(const DriveAction& a, const Found& f) {
  Control* c = findControl(a, f);
  if (c == nullptr) return false;
  const std::string line = "pick " + f.name + " " + controlName(*c);
  if (const std::string why = refusal(*c); !why.empty()) return done(line + ": refused, " + why, false);
  // The index takes precedence over the text. Index 7 on a combo box with three items matches
  // nothing in the loop and ends as "no item 7". When picking by text, the first exact match wins
  // among duplicates.
  const std::string wanted = a.index ? std::to_string(*a.index) : quoted(a.item.value_or(""));
  if (auto* combo = dynamic_cast<ComboBox*>(c)) {
    for (int i = 0; i < combo->count(); ++i) {
      if (a.index ? i == *a.index : combo->itemText(i) == a.item.value_or("")) {
        done(line + ": item " + std::to_string(i) + " " + quoted(combo->itemText(i)), true);
        combo->choose(i);
        return true;
      }
    }
    return done(line + ": no item " + wanted, false);
  }
  if (auto* list = dynamic_cast<ListView*>(c)) {
    for (int i = 0; i < list->rowCount(); ++i) {
      // Text is compared with the first column only, and the click below lands in that same
      // column.
      if (a.index ? i == *a.index : list->cellText(i, 0) == a.item.value_or("")) {
        done(line + ": row " + std::to_string(i) + " " + quoted(list->cellText(i, 0)), true);
        list->clickCell(i, 0);
        return true;
      }
    }
    return done(line + ": no row " + wanted, false);
  }
  return done(line + ": refused, " + aKind(*c) + " has nothing to pick", false);
}

bool WindowDriver::check(const DriveAction& a, const Found& f) {
  Control* c = findControl(a, f);
  if (c == nullptr) return false;
  const std::string line = "check " + f.name + " " + controlName(*c);
  if (const std::string why = refusal(*c); !why.empty()) return done(line + ": refused, " + why, false);
  auto* button = dynamic_cast<CheckButton*>(c);
  if (button == nullptr) return done(line + ": refused, " + aKind(*c) + " has no tick", false);
  const bool radio = c->kind() == ControlKind::Radio;
  if (radio && !a.on) return done(line + ": refused, a radio button is cleared by picking another", false);
  // A request for the state already in place succeeds without a click, so repeating an action does
  // not toggle the button back.
  if (button->checked() == a.on) return done(line + (a.on ? ": already ticked" : ": already unticked"), true);
  done(line + (radio ? ": picked" : a.on ? ": ticked" : ": unticked"), true);
  button->click();
  return true;
}

bool WindowDriver::key(const DriveAction& a, const Found& f) {
  std::string line = std::string(driveKindName(a.kind)) + " " + f.name;
  if (!f.container->visible()) return done(line + ": refused, hidden", false);
  // Starts at the container itself, not at its parent as refusal does, because here the container
  // is the target.
  for (const Window* w = f.container; w != nullptr; w = w->parent()) {
    if (!w->enabled()) return done(line + ": refused, the window is disabled", false);
  }
  // The key goes where the keyboard focus is when it is inside the window, else to the
  // window itself; a control that does not take it hands it on to its parent.
  QWidget* target = f.container->widget();
  // Qt keeps the focus widget per window, so this finds the right child even when the window is
  // not the active one.
  QWidget* focus = f.top->widget() ? f.top->widget()->focusWidget() : nullptr;
  Window* focused = windowOfWidget(focus);
  // Focus outside the container, such as on a control elsewhere in the frame, is ignored, and the
  // key goes to the container's own widget.
  if (focused != nullptr && focused != f.container && inside(focused, *f.container)) {
    target = focus;
    auto* control = dynamic_cast<Control*>(focused);
    line += control ? ": to " + controlName(*control) : std::string();
  }
  if (target == nullptr) return done(line + ": refused, the window has no picture", false);
  done(line, true);
  QKeyEvent press(QEvent::KeyPress, a.kind == DriveKind::Enter ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers before it returns and does not take ownership, which is why the event can
  // live on the stack.
  QApplication::sendEvent(target, &press);
  return true;
}

bool WindowDriver::menu(const DriveAction& a, const Found& f) {
  const std::string line = "menu " + windowName(*f.top) + " command " + std::to_string(a.command);
  // The menu bar belongs to the top-level frame, so f.top is used here even when find settled on a
  // view or page as the container.
  auto* frame = dynamic_cast<FrameWindow*>(f.top);
  if (frame == nullptr || frame->menu() == nullptr) return done(line + ": the window has no menu bar", false);
  if (!frame->visible()) return done(line + ": refused, hidden", false);
  if (!frame->enabled()) return done(line + ": refused, the window is disabled", false);
  const Menu::Item* item = frame->menu()->findCommand(a.command);
  if (item == nullptr) return done(line + ": the menu has no such command", false);
  if (item->grayed) return done(line + ": refused, grayed", false);
  done(line + " " + quoted(item->text), true);
  // A menu choice reaches the window as a posted WM_COMMAND of code 0.
  frame->post(kWmCommand, makeWParam(static_cast<uint16_t>(a.command), 0), 0);
  // True means that the choice was made, not that the command was handled; the frame takes the
  // message from its queue later.
  return true;
}

bool WindowDriver::trayClick(const DriveAction& a) {
  // Indexed by the numeric value of TrayButton, so the entries must stay in the order of that
  // enum.
  static constexpr const char* kNames[] = {"tray click", "tray double-click", "tray right-click"};
  const std::string line = kNames[static_cast<int>(a.button)];
  // A local copy, so r stays valid even if handling the clicks adds or removes icons. Only the
  // first icon is driven.
  const std::vector<TrayRecord> records = app_.notifyArea().records();
  if (records.empty()) return done(line + ": no icon", false);
  const TrayRecord& r = records.front();
  // The mouse messages of the action, as the shell passes them on.
  std::vector<uint32_t> messages;
  switch (a.button) {
    case TrayButton::Left: messages = {kWmLButtonDown, kWmLButtonUp}; break;
    case TrayButton::Double: messages = {kWmLButtonDown, kWmLButtonUp, kWmLButtonDblClk, kWmLButtonUp}; break;
    case TrayButton::Right: messages = {kWmRButtonDown, kWmRButtonUp}; break;
  }
  done(line + " icon " + std::to_string(r.id), true);
  for (uint32_t m : messages) app_.notifyArea().click(r.window, r.id, m);
  return true;
}

bool WindowDriver::trayMenu(const DriveAction& a) {
  const std::string line = "tray menu command " + std::to_string(a.command);
  const std::vector<TrayRecord> records = app_.notifyArea().records();
  if (records.empty()) return done(line + ": no icon", false);
  const TrayRecord& r = records.front();
  done(line + ": right-click icon " + std::to_string(r.id), true);
  // The choice must be in place before the clicks, since the menu it answers would be opened in
  // response to them.
  app_.menus().chooseNext(a.command);
  app_.notifyArea().click(r.window, r.id, kWmRButtonDown);
  app_.notifyArea().click(r.window, r.id, kWmRButtonUp);
  return true;
}

// Refuses nothing: a hidden or disabled container is still listed, with its condition noted in the
// heading line.
bool WindowDriver::traceControls(const Found& f) {
  std::string head = f.name;
  if (!f.container->visible()) head += " hidden";
  if (!f.container->enabled()) head += " disabled";
  app_.traceLine("controls", head);
  for (const std::string& l : controlLines(*f.container)) app_.traceLine("controls", l);
  return true;
}

// Goes through onUi, so it can be called from any thread and the controls are read on the
// user-interface thread. A list view gives its state line first, then one line for each row,
// numbered from 0.
std::vector<std::string> WindowDriver::controlLines(const Window& container) {
  return container.onUi([&] {
    std::vector<std::string> out;
    for (Control* c : controlsOf(container)) {
      out.push_back(c->state());
      if (auto* list = dynamic_cast<ListView*>(c)) {
        for (int r = 0; r < list->rowCount(); ++r) {
          out.push_back(controlName(*c) + " row " + std::to_string(r) + ": " + list->rowText(r));
        }
      }
    }
    return out;
  });
}

}  // namespace qrv::framework
