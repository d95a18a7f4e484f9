#pragma once
// The notices' small world: a virtual clock with this thread as the user-interface
// thread, a desktop whose screen, taskbar and screen saver a test sets, the program's own
// resources (the popup pictures), options over a throw-away registry, the English
// catalogue and a created tray icon.

#include "tests/framework/framework_fixture.h"
#include "tests/platform/temp_machine_dir.h"
#include "tests/ui/program_application.h"

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "framework/notify_area.h"
#include "platform/registry.h"
#include "ui/system_tray.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qrv::ui::testing {

/// A 1024 x 768 screen whose taskbar (nullopt: none) and screen saver a test sets.
class TestDesktop final : public platform::Desktop {
 public:
  platform::Rect screen{0, 0, 1024, 768};
  std::optional<platform::Rect> taskbar = platform::Rect{0, 738, 1024, 768};
  bool saver = false;

  platform::Rect screenRect() override { return screen; }
  platform::Rect taskbarRect() override { return taskbar.value_or(platform::Rect{}); }
  bool screenSaverRunning() override { return saver; }
};

class NoticeTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kTrayId = 167;
  static constexpr int kTrayIcon = 129;

  static void SetUpTestSuite() { framework::testing::qtApp(); }

  explicit NoticeTest(bool useTray = false) {
    loaded_ = makeProgramApplication({.clock = clock_, .trace = trace_, .desktop = desktop_, .useSystemTray = useTray},
                                     resources_, app_);
    opened_ = platform::Registry::open(dir_.path(), registry_) == platform::ERROR_SUCCESS;
    if (opened_) options_ = std::make_unique<common::ProgramOptions>(*registry_);
  }

  void SetUp() override {
    ASSERT_TRUE(loaded_);
    ASSERT_TRUE(opened_);
    catalogue_ = std::make_unique<common::MessageCatalogue>(common::Language::English, options_->disablePopup);
    tray_ = std::make_unique<CSystemTray>(CSystemTray::Context{*app_, *catalogue_, *options_, true, 5});
    ASSERT_TRUE(tray_->Create(nullptr, 0x403, "Quorvane", kTrayIcon, kTrayId));
    ASSERT_TRUE(tray_->SetTipText("Quorvane (3.0107.0216.01)"));
  }

  void TearDown() override { tray_.reset(); }

  void style(int32_t disablePopup) { options_->disablePopup = disablePopup; }

  /// The popup shown now, or null.
  PopupWindow* popup() { return tray_->popups() ? tray_->popups()->current() : nullptr; }
  framework::Window* fader() { return app_->findWindow("", std::string(PopupWindow::kFaderTitle)); }
  int faderCount() {
    int n = 0;
    for (framework::Window* w : app_->topLevelWindows()) n += w->title() == PopupWindow::kFaderTitle ? 1 : 0;
    return n;
  }
  /// The icon's record as the shell holds it.
  framework::TrayRecord shellRecord() { return *app_->notifyArea().find(tray_->record().window, kTrayId); }
  /// Runs the popup's timer `ticks` times.
  void ticks(int n) { app_->runFor(static_cast<uint64_t>(n) * PopupWindow::kTickMs); }

  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  TestDesktop desktop_;
  framework::ResourceTable resources_;
  platform::testing::TempMachineDir dir_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<common::ProgramOptions> options_;
  std::unique_ptr<common::MessageCatalogue> catalogue_;
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<CSystemTray> tray_;
  ::testing::AssertionResult loaded_{false};
  bool opened_ = false;
};

}  // namespace qrv::ui::testing
