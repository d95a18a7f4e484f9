#include "ui/system_tray.h"

#include "framework/application.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "engine/monitor_loop.h"
#include "platform/utf8.h"

namespace qrv::ui {

using namespace qrv::framework;

namespace {
constexpr int kExclusiveCommand = 32775;
constexpr int kMsgDeactivate = 106;
constexpr int kMsgActivate = 107;
constexpr int kMsgRestricted = 69;
constexpr int32_t kParkedBelow = -1000;
constexpr const char* kBalloonTitle = "Quorvane";
constexpr uint32_t kBalloonTimeoutMs = 10000;
constexpr uint32_t kBalloonInformation = 1;
constexpr uint32_t kBalloonError = 3;
// The notice styles of DisablePopup.
constexpr int32_t kStylePopup = 0;
constexpr int32_t kStyleBalloon = 1;

bool parked(const Rect& r) { return r.left < kParkedBelow && r.top < kParkedBelow; }
}  // namespace

// The tray's own hidden window: popup style, no title, 10 x 10 at (0, 0). It receives the
// callback message when the tray was made without a parent, and "TaskbarCreated".
class CSystemTray::HiddenWindow : public Window {
 public:
  HiddenWindow(Application& app, CSystemTray& tray) : Window(app), tray_(tray) {}
  uint32_t callbackMessage = 0;
  uint32_t taskbarCreated = 0;

  LResult onMessage(uint32_t message, WParam wParam, LParam lParam) override {
    if (callbackMessage != 0 && message == callbackMessage) return tray_.OnIconMessage(wParam, lParam);
    if (taskbarCreated != 0 && message == taskbarCreated) {
      tray_.onTaskbarCreated();
      return 0;
    }
    return Window::onMessage(message, wParam, lParam);
  }

 private:
  CSystemTray& tray_;
};

CSystemTray::CSystemTray(Context context) : context_(context) {}

CSystemTray::~CSystemTray() { RemoveIcon(); }

int CSystemTray::signalIcon(int dBm) {
  static constexpr int kThresholds[] = {-40, -50, -60, -70, -80};
  static constexpr int kIcons[] = {170, 169, 168, 167, 166};
  for (int i = 0; i < 5; ++i) {
    if (dBm >= kThresholds[i]) return kIcons[i];
  }
  return 165;
}

bool CSystemTray::Create(Window* parent, uint32_t callbackMessage, std::string_view tip, int icon, uint32_t id) {
  if (context_.osMajorVersion < 4) {
    enabled_ = false;
    return false;
  }
  hidden_ = std::make_unique<HiddenWindow>(context_.app, *this);
  CreateParams p;
  p.className = "QRV3 Tray";
  p.rect = Rect{0, 0, 10, 10};
  p.style = kWsPopup;
  hidden_->create(p);
  hidden_->taskbarCreated = context_.app.notifyArea().taskbarCreatedMessage();
  if (parent == nullptr) hidden_->callbackMessage = callbackMessage;

  record_ = TrayRecord{};
  record_.window = parent != nullptr ? parent->handle() : hidden_->handle();
  record_.id = id;
  record_.icon = icon;
  record_.flags = kNifMessage | kNifIcon | kNifTip;
  record_.callbackMessage = callbackMessage;
  record_.tip = platform::cutUtf8(tip, kTrayTipMax);
  // The popups come with the icon, as their window class does.
  popups_ = std::make_unique<PopupNotices>(context_.app);
  enabled_ = context_.app.notifyArea().add(record_);
  iconShown_ = tipShown_ = enabled_;
  return enabled_;
}

bool CSystemTray::SetIcon(int icon) {
  if (!enabled_) return false;
  return context_.app.call([&] {
    // The page and the monitor set the picture they want on every poll; the shell is
    // told only a change, so a steady signal costs no message and no trace line.
    if (iconShown_ && record_.icon == icon) return true;
    record_.flags = kNifIcon;
    record_.icon = icon;
    iconShown_ = context_.app.notifyArea().modify(record_);
    return iconShown_;
  });
}

bool CSystemTray::SetTipText(std::string_view tip) {
  if (!enabled_) return false;
  const std::string text = platform::cutUtf8(tip, kTrayTipMax);
  return context_.app.call([&] {
    if (tipShown_ && record_.tip == text) return true;
    record_.flags = kNifTip;
    record_.tip = text;
    tipShown_ = context_.app.notifyArea().modify(record_);
    return tipShown_;
  });
}

void CSystemTray::RemoveIcon() {
  if (!enabled_) return;
  context_.app.call([&] {
    record_.flags = 0;
    context_.app.notifyArea().remove(record_.window, record_.id);
  });
  enabled_ = false;
}

std::string CSystemTray::balloonText(std::string_view text, std::optional<std::string_view> adapterName) {
  std::string out;
  if (adapterName) out = "[" + engine::shortAdapterName(*adapterName) + "]\n";
  out += text;
  return platform::cutUtf8(out, kTrayBalloonTextMax);
}

uint32_t CSystemTray::balloonIcon(int kind) {
  // A warning carries the error icon, not the warning one.
  return kind == NoticeKind::Warning ? kBalloonError : kBalloonInformation;
}

void CSystemTray::ShowNotice(int kind, std::string_view text, std::optional<std::string_view> adapterName) {
  if (!context_.app.onUiThread()) {
    // The popup and the record belong to the user-interface thread; the caller waits.
    context_.app.call([&] { ShowNotice(kind, text, adapterName); });
    return;
  }
  const int32_t style = context_.options.disablePopup.load(std::memory_order_relaxed);
  if (style == kStyleBalloon) {
    showBalloon(kind, text, adapterName);
    return;
  }
  if (style != kStylePopup) return;
  if (context_.app.desktop().screenSaverRunning()) {
    context_.app.traceLine("popup", "dropped: the screen saver runs");
    return;
  }
  if (kind < NoticeKind::Info || kind > NoticeKind::Warning) return;
  // Without the icon there is no popup window class either: nothing can be shown.
  if (popups_) popups_->open(kind, text, adapterName.value_or(std::string_view()));
}

void CSystemTray::showBalloon(int kind, std::string_view text, std::optional<std::string_view> adapterName) {
  if (kind < NoticeKind::Info || kind > NoticeKind::Warning || !enabled_) return;
  record_.flags = kNifInfo;  // icon, tip and callback stay as they are
  record_.balloonText = balloonText(text, adapterName);
  record_.balloonTitle = kBalloonTitle;
  record_.balloonTimeoutMs = kBalloonTimeoutMs;
  record_.balloonIcon = balloonIcon(kind);
  // A tray icon the shell does not hold refuses the balloon; nothing is reported.
  context_.app.notifyArea().modify(record_);
}

bool CSystemTray::enabled() const { return enabled_; }

TrayRecord CSystemTray::record() const {
  return context_.app.call([&] { return record_; });
}

void CSystemTray::onTaskbarCreated() {
  if (!enabled_) return;
  // The shell forgot every icon: add ours again with the present picture and tip; the
  // balloon is not repeated.
  record_.flags = kNifMessage | kNifIcon | kNifTip;
  context_.app.notifyArea().add(record_);
}

LResult CSystemTray::OnIconMessage(WParam wParam, LParam lParam) {
  if (wParam != record_.id) return 0;
  switch (static_cast<uint32_t>(lParam & 0xFFFF)) {
    case kWmRButtonUp:
      showTrayMenu();
      break;
    case kWmLButtonDown:
      if (!context_.isAdmin) {
        if (main_ != nullptr) main_->setForeground();
        context_.app.messageBoxes().show(hidden_ ? hidden_->handle() : 0, context_.catalogue.text(kMsgRestricted),
                                         kErrorCaption, kMbOk | kMbIconExclamation);
        return 0;
      }
      toggleMainWindow();
      break;
    default:
      break;
  }
  return 1;
}

void CSystemTray::showTrayMenu() {
  const ResourceTable* resources = context_.app.resources();
  if (resources == nullptr || main_ == nullptr) return;
  auto menu = Menu::load(*resources, static_cast<int>(record_.id), context_.app.language());
  Menu* popup = menu ? menu->subMenu(0) : nullptr;
  if (popup == nullptr) return;
  const Point cursor = context_.app.cursorPosition();
  main_->setForeground();
  const bool exclusive = context_.options.exclusiveMode.load(std::memory_order_relaxed) != 0;
  // Restricted users' menus have no such item; the change then fails quietly.
  popup->setTextByCommand(kExclusiveCommand, context_.catalogue.text(exclusive ? kMsgDeactivate : kMsgActivate));
  context_.app.menus().trackPopup(*popup, cursor, *main_);
}

void CSystemTray::toggleMainWindow() {
  if (main_ == nullptr) return;
  const WindowPlacement placement = main_->placement();
  bool show = false;
  switch (placement.showCmd) {
    case ShowCommand::Hide:
    case ShowCommand::NoActivate:
    case ShowCommand::ShowNa:
    case ShowCommand::Minimize:
    case ShowCommand::ShowMinNoActive:
      show = true;
      break;
    case ShowCommand::Normal:
    case ShowCommand::ShowMaximized:
    case ShowCommand::Restore:
      show = !main_->visible();
      break;
    default:
      // Shown minimised (2), shown (5) and anything else are not settled by the design;
      // treating them by visibility, like a normal window, is what a user expects of a
      // toggle.
      show = !main_->visible();
      break;
  }
  if (show) {
    showMainWindow();
  } else {
    main_->show(ShowCommand::Hide);
  }
}

void CSystemTray::showMainWindow() {
  const Rect r = main_->rect();
  if (parked(r)) main_->move(centredOnScreen(context_.app.screenRect(), r));
  main_->show(ShowCommand::Default);
  main_->setForeground();
}

}  // namespace qrv::ui
