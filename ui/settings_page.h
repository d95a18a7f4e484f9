#pragma once
// The settings page (run-time class "QRV3Option", templates 185/194): the options that
// have no control elsewhere (device priority policy, wired automatic switching and its
// network check, the wireless power saving, the notice style) and the start-at-log-on
// entry. Shown from the Option menu's Setting command; Apply takes the choices into the
// options in memory (they reach the registry when the program ends) and Cancel drops
// them; both return to the page shown before.

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "ui/colour_scheme.h"
#include "ui/pages.h"

#include <functional>

namespace qrv::ui {

class SettingsPage : public Page {
 public:
  // Control ids of the page's templates.
  static constexpr int kNoManage = 1201;
  static constexpr int kByLinkSpeed = 1202;
  static constexpr int kLastApplied = 1203;
  static constexpr int kWiredAutoSwitch = 1211;
  static constexpr int kWiredCheck = 1212;
  static constexpr int kPowerSaving = 1221;
  static constexpr int kBalloon = 1231;
  static constexpr int kPopupWindow = 1232;
  static constexpr int kNoNotices = 1233;
  static constexpr int kLaunchAtStartup = 1240;
  static constexpr int kCancel = 1241;
  static constexpr int kApply = 1242;

  /// The ready flag is set this long after the page is filled; Enter before it does nothing
  /// (the Enter that chose the menu entry must not apply the page it opened).
  static constexpr uint32_t kReadyTimer = 1;
  static constexpr uint32_t kReadyDelayMs = 300;

  /// How the page changes the shown page: `go(page, notification, fadeStyle)` shows
  /// `page` (null: the page shown before) and tells the main view `notification` (0
  /// none, 4 show the priority line again); `isActive(page)` says whether `page` is the
  /// frame's active page.
  struct Navigation {
    std::function<void(Page* page, int notification, int fadeStyle)> go;
    std::function<bool(const Page* page)> isActive;
  };

  /// Everything referenced outlives the page.
  struct Context {
    framework::Application& app;
    const common::DialogTemplateTable& templates;
    const common::MessageCatalogue& catalogue;
    common::ProgramOptions& options;
    common::StartWithWindows& startWithWindows;
    const ColourScheme& scheme;
    Navigation navigation;
  };

  explicit SettingsPage(Context context)
      : Page(context.app, context.templates, kSettingsPage), context_(std::move(context)) {}

  /// The Setting command: unless this page is the active one already, fills it from the
  /// options and switches to it (drifting left).
  void show();
  /// Takes the choices into the options and the start entry, and returns to the page
  /// shown before (refreshing the priority line when the policy changed).
  void apply();
  /// Returns to the page shown before; nothing changes.
  void cancel();
  bool ready() const { return ready_; }
  /// Enter applies once the page is ready; Escape cancels.
  void pressEnter() override;
  void pressEscape() override;

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  void onTimer(uint32_t id) override;

 private:
  void fill();
  bool isChecked(int id) const;
  void check(int id, bool on);
  /// Fade styles of the page change: a deeper page drifts left, a return drifts right.
  static constexpr int kDriftLeft = 6;
  static constexpr int kDriftRight = 5;
  static constexpr int kShowPriorityLine = 4;

  Context context_;
  bool ready_ = false;
};

}  // namespace qrv::ui
