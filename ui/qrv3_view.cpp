#include "ui/qrv3_view.h"

#include "framework/application.h"
#include "framework/message_box.h"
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
      runEvent_(context.ports.clock, true, false, "runEvent"),
      listRebuildEvent_(context.ports.clock, true, false, "listRebuildEvent"),
      probeStopEvent_(context.ports.clock, true, false, "probeStopEvent"),
      listLock_(context.ports.clock, "listLock") {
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
  // Adapter discovery, the take-over from the system's wireless client, the monitor
  // thread and the first address-change request join here with the engine; until then
  // the main page shows no adapter.
  context_.tray.SetTipText(kReadyTip);
  runEvent_.set();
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
  if (message == kWmWtsSessionChange) {
    OnSessionChange(static_cast<uint32_t>(wParam));
    return 0;
  }
  return FormView::onMessage(message, wParam, lParam);
}

void CQRV3View::OnSessionChange(uint32_t event) {
  if (!context_.isAdmin) return;
  switch (event) {
    case platform::kWtsConsoleConnect:
      consoleDisconnected_ = false;
      onUnlock();
      break;
    case platform::kWtsSessionUnlock:
      onUnlock();
      break;
    case platform::kWtsConsoleDisconnect:
      consoleDisconnected_ = true;
      break;
    case platform::kWtsSessionLock:
      deviceSelectorEnabled_ = false;
      runEvent_.reset();
      context_.driver.closeDevice();
      context_.app.traceLine("driver", "closed (session locked)");
      break;
    default:
      break;
  }
}

void CQRV3View::onUnlock() {
  if (consoleDisconnected_) return;
  if (!context_.driver.reopenDevice()) {
    context_.app.messageBoxes().show(handle(), context_.catalogue.text(kMsgReopenFailed), "Quorvane", kMbOk);
    context_.app.postQuit(-1);
    return;
  }
  context_.app.traceLine("driver", "reopened");
  if (auto binding = context_.driver.bindingChangeEvent()) binding->set();
  runEvent_.set();
  deviceSelectorEnabled_ = true;
}

void CQRV3View::onDestroy() {
  shutdown();
  FormView::onDestroy();
}

void CQRV3View::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  runEvent_.reset();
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
