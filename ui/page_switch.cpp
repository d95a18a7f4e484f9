/*
 * Finds pages by key and carries out the change from one to another. show() settles which page
 * comes up, then hides the one left, exchanges ids, notifies the main view, activates, fades, lays
 * out and shows, in that order. The active view and the previous page live behind the ports, so no
 * page state is kept here.
 */
#include "ui/page_switch.h"

#include "ui/fade_window.h"

#include <string>

namespace qrv::ui {

using framework::FormView;

const char* pageClassName(int key) {
  switch (key) {
    case kMainPageKey: return "CQRV3View";
    case kWirelessPageKey: return "QRV3Wireless";
    case kTcpIpPageKey: return "QRV3TcpIp";
    case kSettingsPageKey: return "QRV3Option";
    case kNoDevicePageKey: return "QRV3NoDevs";
    default: return nullptr;
  }
}

FormView* PageSwitch::find(int key) const {
  const char* className = pageClassName(key);
  if (className == nullptr) return nullptr;
  for (framework::Window* child : ports_.frame.children()) {
    auto* view = dynamic_cast<FormView*>(child);
    if (view != nullptr && view->className() == className) return view;
  }
  return nullptr;
}

bool PageSwitch::show(FormView* page, PageNotice notice, netconfig::AdapterEntry* adapter, int fadeStyle) {
  FormView* left = ports_.frame.activeView();
  FormView* shown = page != nullptr ? page : ports_.previousPage;
  if (shown == nullptr || shown->parent() != &ports_.frame) return false;
  if (shown == left) {
    // Nothing to change; what the change means still reaches the view.
    if (notice != PageNotice::none && ports_.notifyView) ports_.notifyView(notice, adapter);
    return true;
  }
  if (left != nullptr) {
    left->show(framework::ShowCommand::Hide);
    // `shown` was read from previousPage before this overwrites it, which is why repeated calls
    // with a null page alternate between two pages.
    ports_.previousPage = left;
    swapPaneIds(*shown, *left);
  }
  if (notice != PageNotice::none && ports_.notifyView) ports_.notifyView(notice, adapter);
  ports_.frame.setActiveView(shown);
  if (left != nullptr && ports_.animate && ports_.animate()) fadeOut(*left, fadeStyle);
  ports_.frame.recalcLayout();
  shown->show(framework::ShowCommand::Show);
  return true;
}

// A page shown from id 0xE901 ends with 0xE900, and the page left takes 0xE901, so the two ids
// stay distinct.
void PageSwitch::swapPaneIds(FormView& shown, FormView& left) {
  const int had = shown.id();
  shown.setId(kFirstPaneId);
  left.setId(had);
}

void PageSwitch::fadeOut(FormView& left, int fadeStyle) {
  framework::Application& app = ports_.frame.app();
  closeWindowsByTitle(app, kSwitchFaderName);
  FadeWindow::overWindow(left, kSwitchFadeMs, kSwitchFadeAlpha, kSwitchFaderName, fadeStyle, ports_.frame.handle());
}

}  // namespace qrv::ui
