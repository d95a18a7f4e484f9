#include "ui/qrv3_view.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "netconfig/adapter_table.h"
#include "ui/view_messages.h"

namespace qrv::ui {

using namespace qrv::framework;

namespace {
constexpr int kMsgDriverMissing = 0;
constexpr int kMsgRestrictedTip = 89;
constexpr int kMsgReopenFailed = 104;
constexpr int kMsgHelpTitle = 109;
constexpr int kMsgAnimation = 113;
constexpr int kMsgClose = 114;
constexpr int kMsgWrongVersion = 112;
constexpr int kRestrictedIcon = 173;
constexpr const char* kReadyTip = "Quorvane (3.0107.0216.01)";
constexpr int kMainPane = 0xE900;

bool namesAnimatedAdapter(const std::string& deviceString) {
  return deviceString.find("ATI") != std::string::npos || deviceString.find("NVIDIA") != std::string::npos;
}
}  // namespace

CQRV3View::CQRV3View(Context context)
    : FormView(context.app, context.templates[app::TemplateSlot::mainView]),
      context_(context),
      engine_(context.ports.clock, context.adapters, context.catalogue, context.ports.trace) {
  engine_.isAdmin = context.isAdmin;
  context_.options.load();
}

CQRV3View::~CQRV3View() {
  // Normally the window's destruction ran the shutdown; a view that never got that far
  // (the driver was missing) only lets go of what it registered.
  if (sessionsRegistered_) context_.ports.sessions.unregisterSessionNotification(this);
  context_.ports.sessions.setPowerListener(nullptr);
}

CQRV3View::CreateResult CQRV3View::OnCreate(FrameWindow& frame) {
  frame_ = &frame;
  if (context_.isAdmin) {
    MessageBoxes& boxes = context_.app.messageBoxes();
    if (!context_.driver.open()) {
      boxes.show(0, context_.catalogue.text(kMsgDriverMissing), kErrorCaption, kMbOk | kMbIconStop);
      return CreateResult::driverMissing;
    }
    context_.app.traceLine("driver", "open");
    if (!context_.driver.checkVersion()) {
      boxes.show(0, context_.catalogue.text(kMsgWrongVersion), kErrorCaption, kMbOk | kMbIconStop);
      return CreateResult::driverVersion;
    }
  }
  return createView(frame, kMainPane, "CQRV3View") ? CreateResult::ok : CreateResult::windowFailed;
}

void CQRV3View::OnInitialUpdate(FrameWindow& frame) {
  frame.setActiveView(this);
  frame.recalcLayout();
  sessionsRegistered_ = context_.ports.sessions.registerSessionNotification(this);
  context_.ports.sessions.setPowerListener(this);
  offerAnimationItem(frame);
  if (!context_.isAdmin) {
    context_.tray.SetTipText(context_.catalogue.text(kMsgRestrictedTip));
    context_.tray.SetIcon(kRestrictedIcon);
    return;
  }
  context_.adapters.discover();
  // The take-over from the system's wireless client, the monitor thread, the first
  // address-change request and each adapter's initial profile join here with the
  // engine's rooms; the device selector comes with the main page.
  context_.tray.SetTipText(kReadyTip);
  engine_.runEvent.set();
}

void CQRV3View::offerAnimationItem(FrameWindow& frame) {
  platform::DisplayDevice first;
  if (!context_.ports.displays.enumDisplayDevices(0, first) || !namesAnimatedAdapter(first.deviceString)) return;
  Menu* bar = frame.menu();
  Menu* option = bar != nullptr ? bar->subMenu(0) : nullptr;
  if (option == nullptr) return;
  option->removeAt(1);
  option->insertCommand(1, kCmdAnimation, context_.catalogue.text(kMsgAnimation));
  option->insertCommand(2, kCmdAppExit, context_.catalogue.text(kMsgClose));
  option->checkPosition(1, context_.options.animateWnd != 0);
}

void CQRV3View::onSessionChange(uint32_t event, uint32_t sessionId) {
  post(kWmWtsSessionChange, event, sessionId);
}

void CQRV3View::onPowerEvent(uint32_t event, uint32_t data) {
  // The system broadcasts power events to the top-level windows; the frame passes
  // them on to this view as WM_USER+16.
  if (frame_ != nullptr) frame_->post(kWmPowerBroadcast, event, data);
}

LResult CQRV3View::onMessage(uint32_t message, WParam wParam, LParam lParam) {
  auto* adapter = reinterpret_cast<AdapterEntry*>(wParam);
  switch (message) {
    case kWmWtsSessionChange: OnSessionChange(static_cast<uint32_t>(wParam)); return 0;
    case kMsgApplyDone: return OnApplyDone(reinterpret_cast<engine::ApplyRequest*>(wParam), lParam);
    case kMsgOfferConversion: OnOfferConversion(); return 0;
    case kMsgInfoNotice:
    case kMsgWarningNotice:
      OnNotice(message == kMsgWarningNotice, adapter, takeNoticeText(lParam));
      return 0;
    case kMsgNetworkRegained:
    case kMsgCablePlugged:
    case kMsgSwitchTimer:
    case kMsgCableUnplugged:
    case kMsgForeignJoin:
    case kMsgPowerEvent: OnEngineEvent(message, wParam, lParam); return 0;
    case kMsgFastestFirst:
    case kMsgShowPriority: OnDevicePriority(message); return 0;
    case kMsgPageSwitch: OnPageSwitch(wParam != 0); return 0;
    case kMsgBindingsChanged: OnBindingsChanged(); return 0;
    case kMsgRebuildList: OnRebuildList(); return 0;
    default: return FormView::onMessage(message, wParam, lParam);
  }
}

void CQRV3View::traceReached(uint32_t message, const char* what) {
  context_.app.traceLine("view", "WM_USER+" + std::to_string(message - kWmUser) + " " + what + ": not handled yet");
}

LResult CQRV3View::OnApplyDone(engine::ApplyRequest* request, LParam result) {
  const std::unique_ptr<engine::ApplyRequest> owned(request);
  traceReached(kMsgApplyDone, "apply done");
  return result;
}

void CQRV3View::OnOfferConversion() { traceReached(kMsgOfferConversion, "conversion offer"); }

void CQRV3View::OnNotice(bool warning, AdapterEntry* adapter, std::unique_ptr<std::string> text) {
  const int index = context_.adapters.indexOf(adapter);
  std::string line = std::string(warning ? "warning" : "info") + " requested";
  if (index >= 0) line += " for adapter " + std::to_string(index);
  line += ": \"" + (text ? *text : std::string()) + "\" (not shown: the popup is not built yet)";
  context_.app.traceLine("notice", line);
}

void CQRV3View::OnEngineEvent(uint32_t message, WParam, LParam) {
  const char* what = message == kMsgNetworkRegained ? "network regained"
                     : message == kMsgCablePlugged  ? "cable plugged"
                     : message == kMsgSwitchTimer   ? "switch timer"
                     : message == kMsgCableUnplugged ? "cable unplugged"
                     : message == kMsgForeignJoin   ? "foreign join"
                                                    : "power event";
  traceReached(message, what);
}

void CQRV3View::OnDevicePriority(uint32_t message) {
  traceReached(message, message == kMsgFastestFirst ? "fastest first" : "show priority");
}

void CQRV3View::OnPageSwitch(bool mainPage) { traceReached(kMsgPageSwitch, mainPage ? "page switch (main)" : "page switch (no device)"); }

void CQRV3View::OnBindingsChanged() {
  // Pointers into the table stay valid only while their adapters keep their slots.
  engine_.previousAdapter = nullptr;
  context_.adapters.discover();
  AdapterEntry* current = engine_.currentAdapter.load();
  if (current != nullptr && context_.adapters.indexOf(current) < 0) engine_.currentAdapter = nullptr;
}

void CQRV3View::OnRebuildList() { traceReached(kMsgRebuildList, "rebuild list"); }

void CQRV3View::OnSessionChange(uint32_t event) {
  if (!context_.isAdmin) return;
  switch (event) {
    case platform::kWtsConsoleConnect:
      engine_.consoleDisconnected = false;
      onUnlock();
      break;
    case platform::kWtsSessionUnlock:
      onUnlock();
      break;
    case platform::kWtsConsoleDisconnect:
      engine_.consoleDisconnected = true;
      break;
    case platform::kWtsSessionLock:
      deviceSelectorEnabled_ = false;
      engine_.runEvent.reset();
      context_.driver.closeDevice();
      context_.app.traceLine("driver", "closed (session locked)");
      break;
    default:
      break;
  }
}

void CQRV3View::onUnlock() {
  if (engine_.consoleDisconnected) return;
  if (!context_.driver.reopenDevice()) {
    context_.app.messageBoxes().show(handle(), context_.catalogue.text(kMsgReopenFailed), "Quorvane", kMbOk);
    context_.app.postQuit(-1);
    return;
  }
  context_.app.traceLine("driver", "reopened");
  if (auto binding = context_.driver.bindingChangeEvent()) binding->set();
  engine_.runEvent.set();
  deviceSelectorEnabled_ = true;
}

void CQRV3View::onDestroy() {
  shutdown();
  FormView::onDestroy();
}

void CQRV3View::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  engine_.runEvent.reset();
  // The wired probe and the monitor thread stop here once they exist.
  if (context_.isAdmin && context_.driver.isOpen()) {
    context_.driver.close();
    context_.app.traceLine("driver", "closed");
  }
  context_.options.save();
  if (sessionsRegistered_) context_.ports.sessions.unregisterSessionNotification(this);
  sessionsRegistered_ = false;
  context_.ports.sessions.setPowerListener(nullptr);
  if (Window* help = context_.app.findWindow("HH Parent", std::string(context_.catalogue.text(kMsgHelpTitle)))) {
    help->send(kWmClose);
  }
}

}  // namespace qrv::ui
