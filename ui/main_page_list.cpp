// The profile list's part of the main page: the list's load for the adapter shown, its
// column tips, its commands and the automatic-switching radios.

#include "ui/qrv3_view.h"

#include "framework/application.h"
#include "framework/list_view.h"

namespace qrv::ui {

using namespace qrv::framework;
using namespace page_id;

void CQRV3View::rebuildList(AdapterEntry& a) {
  // Without the list's load the lines show the adapter's own fields.
  surface_.setText(kProfileValue, a.profileName.get());
  surface_.setText(kStatusValue, a.statusText.get());
  context_.app.traceLine("page", "profile list load asked (the list is not wired yet)");
}

void CQRV3View::setColumnTips() {}

void CQRV3View::listCommand(uint16_t id) {
  context_.app.traceLine("page", "list command " + std::to_string(id) + " (the list is not wired yet)");
}

void CQRV3View::onAutoSwitchRadio(bool on) {
  surface_.check(kAutoSwitchOn, on);
  surface_.check(kAutoSwitchOff, !on);
  context_.app.traceLine("page", std::string("automatic switching ") + (on ? "on" : "off") + " asked (the list is not wired yet)");
}

void CQRV3View::showListManualSwitching() {}

void CQRV3View::clearInUse() {}

}  // namespace qrv::ui
