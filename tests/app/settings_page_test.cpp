// The settings page through the whole program on virtual time: the Setting command fills
// it from the options and the start entry, Apply takes the choices over and returns to
// the page before, Cancel changes nothing, Enter waits for the page to be ready.

#include "tests/app/startup_fixture.h"

#include "framework/control.h"
#include "ui/settings_page.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

using framework::CheckButton;
using ui::SettingsPage;

// Opens the settings page inside a running program, works its controls as a user would, and then
// reads the outcome from the options, the frame's active view and the "settings" trace channel.
// The helpers look the page up in program_, so a test must have called start() before it uses
// them. Opening the page and pressing Apply or Cancel let 10 ms of virtual time pass, so that
// queued work is done before the test goes on; a plain click on a radio or check box lets none
// pass.
class SettingsPageTest : public StartupTest {
 protected:
  SettingsPage& settings() {
    auto* page = dynamic_cast<SettingsPage*>(program_->page(ui::kSettingsPage.key));
    EXPECT_NE(page, nullptr);
    return *page;
  }
  // The command is posted, not sent, so the page comes up during the 10 ms run and not before it.
  void openSettings() {
    program_->frame()->post(framework::kWmCommand, ui::kCmdSetting, 0);
    runFor(10);
  }
  // An id without a check button counts as unchecked. Radios are read through the same CheckButton
  // type.
  bool checked(int id) {
    auto* b = settings().controlAs<CheckButton>(id);
    return b != nullptr && b->checked();
  }
  void click(int id) {
    // ASSERT_NE leaves just this helper, so the calling test goes on after a missing control; the
    // id in the message tells which one it was.
    auto* b = settings().controlAs<CheckButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  void clickButton(int id) {
    auto* b = settings().controlAs<framework::PushButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
    runFor(10);
  }
  bool settingsShown() { return program_->frame()->activeView() == &settings(); }
};

TEST_F(SettingsPageTest, FillsFromTheOptionsAndShowsUnknownValuesAsTheirDefaults) {
  struct Case {
    // The stored value does not follow the order of the radios: 1 is kLastApplied and 2 is
    // kByLinkSpeed.
    uint32_t devPriority;
    int32_t disablePopup;
    int priorityRadio;
    int noticeRadio;
    int32_t popupAfter;
  } cases[] = {
      {0, 1, SettingsPage::kNoManage, SettingsPage::kBalloon, 1},
      {1, 0, SettingsPage::kLastApplied, SettingsPage::kPopupWindow, 0},
      {2, 2, SettingsPage::kByLinkSpeed, SettingsPage::kNoNotices, 2},
      {7, 5, SettingsPage::kNoManage, SettingsPage::kBalloon, 1},  // out of range: the defaults, popup set to 1
  };
  ASSERT_EQ(start(notebook()), StartResult::running);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "DevPriority " << c.devPriority << " DisablePopup " << c.disablePopup);
    // The options are changed in memory while the program runs. The page must read them each time
    // it opens, or the second row would still show the first row's radios.
    program_->options().devPriority = c.devPriority;
    program_->options().disablePopup = c.disablePopup;
    openSettings();
    ASSERT_TRUE(settingsShown());
    for (int id : {SettingsPage::kNoManage, SettingsPage::kByLinkSpeed, SettingsPage::kLastApplied}) {
      EXPECT_EQ(checked(id), id == c.priorityRadio) << id;
    }
    for (int id : {SettingsPage::kBalloon, SettingsPage::kPopupWindow, SettingsPage::kNoNotices}) {
      EXPECT_EQ(checked(id), id == c.noticeRadio) << id;
    }
    // Merely opening the page writes the notice default back: 5 becomes 1 before any Apply, while
    // 0, 1 and 2 stay as they were.
    EXPECT_EQ(program_->options().disablePopup.load(), c.popupAfter);
    EXPECT_TRUE(checked(SettingsPage::kWiredAutoSwitch));  // 8023AutoSwitch defaults to 1
    EXPECT_FALSE(checked(SettingsPage::kWiredCheck));
    EXPECT_TRUE(checked(SettingsPage::kPowerSaving));
    EXPECT_FALSE(checked(SettingsPage::kLaunchAtStartup));
    clickButton(SettingsPage::kCancel);
    EXPECT_FALSE(settingsShown());
  }
}

TEST_F(SettingsPageTest, ApplyTakesTheChoicesAndTheStartEntryAndReturns) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  openSettings();
  // The clicks move each setting away from its default: the two check boxes that start on (auto
  // switch, power saving) go to 0, and wired check and launch at start-up go on.
  click(SettingsPage::kByLinkSpeed);
  click(SettingsPage::kNoNotices);
  click(SettingsPage::kWiredAutoSwitch);
  click(SettingsPage::kWiredCheck);
  click(SettingsPage::kPowerSaving);
  click(SettingsPage::kLaunchAtStartup);
  EXPECT_FALSE(checked(SettingsPage::kNoManage)) << "the radios of a group clear each other";
  EXPECT_FALSE(checked(SettingsPage::kBalloon));
  clickButton(SettingsPage::kApply);
  const common::ProgramOptions& o = program_->options();
  EXPECT_EQ(o.devPriority.load(), 2u);
  EXPECT_EQ(o.disablePopup.load(), 2);
  EXPECT_EQ(o.autoSwitch8023.load(), 0);
  EXPECT_EQ(o.intCheck8023.load(), 1);
  EXPECT_EQ(o.suspendNic.load(), 0);
  EXPECT_EQ(program_->frame()->activeView(), program_->view());
  EXPECT_TRUE(tracedContains("settings", "apply: DevPriority 2, 8023AutoSwitch 0, 8023IntCheck 1, SuspendNIC 0, "
                                   "DisablePopup 2, start at log-on on; the priority line again"));
  // The start entry is written at once, and the page shows it when opened again.
  common::StartWithWindows run(*registry_, ports_->facts.programPath());
  // This separate object works on the same registry as the program, so it sees the entry that
  // Apply stored.
  EXPECT_TRUE(run.isOn());
  openSettings();
  EXPECT_TRUE(checked(SettingsPage::kLaunchAtStartup));
  // Two choices are flipped and then dropped: after Cancel the start entry is still on and the
  // policy is still 2.
  click(SettingsPage::kLaunchAtStartup);
  click(SettingsPage::kNoManage);
  clickButton(SettingsPage::kCancel);
  EXPECT_TRUE(run.isOn()) << "Cancel changes nothing";
  EXPECT_EQ(o.devPriority.load(), 2u);
}

TEST_F(SettingsPageTest, ThePriorityLineIsShownAgainOnlyWhenThePolicyChanged) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  // Reads the channel anew at each call, because every Apply in this test adds to it.
  const auto applies = [&] { return trace_.channel("settings"); };
  openSettings();
  clickButton(SettingsPage::kApply);  // the same policy again
  // back() needs a line to be there, and this also shows that an Apply without a change is still
  // traced.
  ASSERT_FALSE(applies().empty());
  EXPECT_EQ(applies().back().find("the priority line again"), std::string::npos) << applies().back();
  openSettings();
  click(SettingsPage::kLastApplied);
  clickButton(SettingsPage::kApply);
  EXPECT_NE(applies().back().find("DevPriority 1, "), std::string::npos) << applies().back();
  EXPECT_NE(applies().back().find("; the priority line again"), std::string::npos) << applies().back();
}

TEST_F(SettingsPageTest, EnterAppliesOnlyOnceThePageIsReadyAndEscapeCancels) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  openSettings();
  click(SettingsPage::kNoNotices);
  // The Enter that chose the menu entry reaches the page at once: it must not apply.
  settings().pressEnter();
  runFor(10);
  // The early Enter leaves the page open and the stored value at 1, although kNoNotices is already
  // picked on the page.
  EXPECT_TRUE(settingsShown());
  EXPECT_EQ(program_->options().disablePopup.load(), 1);
  // The earlier pick survives the wait, so the same key now stores 2.
  runFor(SettingsPage::kReadyDelayMs);
  ASSERT_TRUE(settings().ready());
  settings().pressEnter();
  runFor(10);
  EXPECT_FALSE(settingsShown());
  EXPECT_EQ(program_->options().disablePopup.load(), 2);
  openSettings();
  click(SettingsPage::kBalloon);
  // Escape needs no wait: it comes 10 ms after opening, when Enter was still ignored, and the
  // kBalloon pick is dropped.
  settings().pressEscape();
  runFor(10);
  EXPECT_FALSE(settingsShown());
  EXPECT_EQ(program_->options().disablePopup.load(), 2);
}

}  // namespace
}  // namespace qrv::app::testing
