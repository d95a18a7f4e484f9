/*
 * Parks the main window off the screen, sets up the tray icon with it and turns menu and tray
 * commands into actions. The constructor only stores the context; Create makes the window and
 * onCreate fills the tray. The options, the view and the page switch arrive later through attach,
 * so handlers test them for null before use. Hiding and ending are separate paths: closing hides
 * the window, and kCmdExit posts the quit.
 */
#include "app/main_frame.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "ui/about_box.h"
#include "ui/help_viewer.h"
#include "ui/pages.h"
#include "ui/view_messages.h"

namespace qrv::app {

using namespace qrv::framework;
using namespace qrv::ui;

namespace {
constexpr int kMsgInitializingTip = 87;
constexpr int kMsgHelpMissing = 111;
constexpr int kFrameWidth = 500;
constexpr int kFrameHeight = 440;

uint32_t trayMenuId(bool korean, bool admin) {
  if (korean) return admin ? 164 : 165;
  return admin ? 167 : 166;
}
}  // namespace

// The base class is initialised before context_, so context.app is read before the context is
// moved from.
CMainFrame::CMainFrame(Context context) : FrameWindow(context.app), context_(std::move(context)) {}

bool CMainFrame::Create(int docResource) {
  CreateParams p;
  p.className = "QRV3MainFrame";
  p.title = "Quorvane";
  p.rect = Rect{kParkedAt, kParkedAt, kParkedAt + kFrameWidth, kParkedAt + kFrameHeight};
  // The mask leaves 0x00CA0000 of 0x00CF8000: caption, system menu and minimise box.
  p.style = kFrameworkFrameStyle & kStyleMask;
  if (!createFrame(p)) return false;
  // The document resource number names the frame's menu and icon alike.
  if (const ResourceTable* resources = app().resources()) setMenu(Menu::load(*resources, docResource, app().language()));
  setIcon(docResource);
  return true;
}

void CMainFrame::onCreate() {
  const bool korean = context_.catalogue.language() == common::Language::Korean;
  context_.tray.setMainWindow(this);
  context_.tray.Create(nullptr, kMsgTrayCallback, "Quorvane", korean ? 128 : 129,
                       trayMenuId(korean, context_.isAdmin));
  if (context_.isAdmin) context_.tray.SetTipText(context_.catalogue.text(kMsgInitializingTip));
}

void CMainFrame::centre() { move(centredOnScreen(app().screenRect(), rect())); }

void CMainFrame::onClose() { show(ShowCommand::Hide); }

LResult CMainFrame::onMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmPowerBroadcast) {
    if (view_ != nullptr) view_->post(kMsgPowerEvent, wParam, lParam);
    // Answers 1 even without a view, and the base class does not see the broadcast. The view gets
    // it by post, so its work happens after this returns.
    return 1;
  }
  return FrameWindow::onMessage(message, wParam, lParam);
}

bool CMainFrame::onCommand(uint16_t id, uint16_t code, WindowHandle from) {
  switch (id) {
    case kCmdAnimation:
      toggleAnimation();
      return true;
    case kCmdAppExit:  // the framework's exit command only closes, and closing hides
      onClose();
      return true;
    case kCmdExit:
      app().postQuit(0);
      return true;
    case kCmdExclusive:
      // The management switch (the program routes it to the view's monitor).
      if (onExclusiveSwitch_) {
        // With a handler set the option is not touched here; changing it is left to the handler,
        // so the two never both flip it.
        onExclusiveSwitch_();
      } else if (options_ != nullptr) {
        options_->exclusiveMode = options_->exclusiveMode != 0 ? 0 : 1;
      }
      return true;
    case kCmdOpen:
      show(ShowCommand::Normal);
      return true;
    case kCmdSetting:
      if (switchPage_) switchPage_(kSettingsPage.key);
      return true;
    case kCmdAppAbout:
      showAbout();
      return true;
    case kCmdHelpFinder:
      showHelp();
      return true;
    default:
      return FrameWindow::onCommand(id, code, from);
  }
}

void CMainFrame::toggleAnimation() {
  if (options_ == nullptr) return;
  // Takes the new state from the old value: 0 turns the effect on, any other value turns it off.
  const bool on = options_->animateWnd == 0;
  options_->animateWnd = on ? 1 : 0;
  if (Menu* bar = menu()) {
    // Found by position, so the menu resource must keep this item second in the bar's first
    // submenu.
    if (Menu* option = bar->subMenu(0)) option->checkPosition(1, on);
  }
}

void CMainFrame::showAbout() {
  // The command can arrive again while runModal is still running; the flag drops it, so a second
  // box does not open.
  if (aboutOpen_) return;
  aboutOpen_ = true;
  // The box wears the scheme the options name as it opens.
  const ui::ColourScheme scheme(options_ != nullptr ? options_->scheme.load() : 0);
  CAboutDlg about(app(), context_.templates, context_.catalogue, context_.effects, context_.displays, scheme);
  about.runModal(this);
  aboutOpen_ = false;
}

void CMainFrame::showHelp() {
  const std::string file = HelpViewer::helpFilePath(context_.catalogue, context_.programDir);
  if (!HelpViewer::open(app(), context_.catalogue, file)) {
    app().messageBoxes().show(handle(), context_.catalogue.text(kMsgHelpMissing), "Quorvane", kMbOk);
  }
}

}  // namespace qrv::app
