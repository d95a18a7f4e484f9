#include "ui/settings_page.h"

#include "framework/canvas.h"
#include "framework/control.h"
#include "framework/messages.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"

namespace qrv::ui {

using framework::CheckButton;
using framework::ControlKind;

namespace {
// DevPriority: 0 none, 1 the device of the profile applied last, 2 by link speed.
int priorityControl(uint32_t policy) {
  // Any value other than 1 or 2 selects the no-management button, so a stored 7 is shown as 0
  // would be, and apply() then writes 0.
  switch (policy) {
    case 1: return SettingsPage::kLastApplied;
    case 2: return SettingsPage::kByLinkSpeed;
    default: return SettingsPage::kNoManage;
  }
}
}  // namespace

std::unique_ptr<framework::Control> SettingsPage::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == ControlKind::Group) return std::make_unique<RoundGroupBox>(app(), context_.scheme, context_.catalogue);
  if (t.kind == ControlKind::Button) return std::make_unique<HoverButton>(app());
  return Page::makeControl(t);
}

std::optional<framework::ControlColours> SettingsPage::onControlColour(framework::Control& control) {
  return schemeControlColours(control, context_.scheme);
}

void SettingsPage::onPaint(framework::Canvas& canvas) {
  const framework::Rect r = rect();
  canvas.fill(framework::Rect{0, 0, r.width(), r.height()}, context_.scheme.brush());
}

// A control absent from the template reads as unchecked, so apply() stores the "off" value for it.
bool SettingsPage::isChecked(int id) const {
  auto* button = controlAs<CheckButton>(id);
  return button != nullptr && button->checked();
}

void SettingsPage::check(int id, bool on) {
  if (auto* button = controlAs<CheckButton>(id)) button->setChecked(on);
}

void SettingsPage::show() {
  const auto& nav = context_.navigation;
  // Choosing the command again while the page is open must not call fill(), which would overwrite
  // choices not yet applied.
  if (nav.isActive && nav.isActive(this)) return;
  fill();
  if (nav.go) nav.go(this, 0, kDriftLeft);
}

void SettingsPage::fill() {
  common::ProgramOptions& o = context_.options;
  ready_ = false;
  const int policy = priorityControl(o.devPriority.load());
  for (int id : {kNoManage, kByLinkSpeed, kLastApplied}) check(id, id == policy);
  check(kLaunchAtStartup, context_.startWithWindows.isOn());
  check(kPowerSaving, o.suspendNic.load() != 0);
  check(kWiredAutoSwitch, o.autoSwitch8023.load() != 0);
  check(kWiredCheck, o.intCheck8023.load() != 0);
  int notices = kBalloon;
  if (o.disablePopup.load() == 0) {
    notices = kPopupWindow;
  } else if (o.disablePopup.load() == 2) {
    notices = kNoNotices;
  } else {
    o.disablePopup = 1;
  }
  for (int id : {kBalloon, kPopupWindow, kNoNotices}) check(id, id == notices);
  refreshControlColours();
  setTimer(kReadyTimer, kReadyDelayMs);
}

void SettingsPage::apply() {
  common::ProgramOptions& o = context_.options;
  o.autoSwitch8023 = isChecked(kWiredAutoSwitch) ? 1 : 0;
  o.intCheck8023 = isChecked(kWiredCheck) ? 1 : 0;
  o.suspendNic = isChecked(kPowerSaving) ? 1 : 0;
  o.disablePopup = isChecked(kPopupWindow) ? 0 : isChecked(kBalloon) ? 1 : 2;
  const uint32_t oldPolicy = o.devPriority.load();
  o.devPriority = isChecked(kByLinkSpeed) ? 2 : isChecked(kLastApplied) ? 1 : 0;
  context_.startWithWindows.set(isChecked(kLaunchAtStartup));
  const int notification = o.devPriority.load() != oldPolicy ? kShowPriorityLine : 0;
  app().traceLine("settings", "apply: DevPriority " + std::to_string(o.devPriority.load()) + ", 8023AutoSwitch " +
                                  std::to_string(o.autoSwitch8023.load()) + ", 8023IntCheck " +
                                  std::to_string(o.intCheck8023.load()) + ", SuspendNIC " +
                                  std::to_string(o.suspendNic.load()) + ", DisablePopup " +
                                  std::to_string(o.disablePopup.load()) + ", start at log-on " +
                                  (isChecked(kLaunchAtStartup) ? "on" : "off") +
                                  (notification != 0 ? "; the priority line again" : ""));
  if (context_.navigation.go) context_.navigation.go(nullptr, notification, kDriftRight);
}

void SettingsPage::cancel() {
  app().traceLine("settings", "cancel");
  if (context_.navigation.go) context_.navigation.go(nullptr, 0, kDriftRight);
}

bool SettingsPage::onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) {
  if (code == framework::kBnClicked && id == kApply) {
    apply();
    return true;
  }
  if (code == framework::kBnClicked && (id == kCancel || id == framework::kIdCancel)) {
    cancel();
    return true;
  }
  return Page::onCommand(id, code, from);
}

void SettingsPage::pressEnter() {
  // Only the key waits for the flag; a click on the Apply button reaches apply() through
  // onCommand() at once.
  if (ready_) apply();
}

void SettingsPage::pressEscape() { cancel(); }

void SettingsPage::onTimer(uint32_t id) {
  if (id != kReadyTimer) return Page::onTimer(id);
  // Killing the timer makes it fire once per fill().
  killTimer(kReadyTimer);
  ready_ = true;
}

}  // namespace qrv::ui
