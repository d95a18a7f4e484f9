// The page switch, the no-device page and the conversion offer in the whole program on
// virtual time: the main view's page-switch message in and out of the no-device page,
// what a page change tells the view, and the conversion offered, answered and run.

#include "tests/app/startup_fixture.h"

#include "profiles/registry_layout.h"
#include "ui/conversion_prompt.h"
#include "ui/page_switch.h"
#include "ui/view_messages.h"

#include <cstring>

namespace qrv::app::testing {
namespace {

using ui::PageNotice;

class PagesStartupTest : public StartupTest {
 protected:
  ui::CQRV3View& view() { return *program_->view(); }
  framework::FormView* shown() { return program_->frame()->activeView(); }
  framework::Window* fader() { return app_->findWindow("STATIC", ui::kSwitchFaderName); }

  /// Writes old-layout profile `name` (a wired one with a fixed address) before start-up.
  void seedOldProfile(const std::string& name) {
    std::unique_ptr<platform::Registry> reg;
    ASSERT_EQ(platform::Registry::open(dir_->path(), reg), platform::ERROR_SUCCESS);
    platform::HKEY key = 0;
    ASSERT_EQ(reg->createKey(platform::HKEY_USERS, std::string(profiles::kRootKeyPath) + "\\" + name,
                             platform::KEY_ALL_ACCESS, &key),
              platform::ERROR_SUCCESS);
    const uint32_t zero = 0;
    reg->setValue(key, "nAutoIP", platform::REG_DWORD, reinterpret_cast<const uint8_t*>(&zero), 4);
    reg->setValue(key, "nAutoDNS", platform::REG_DWORD, reinterpret_cast<const uint8_t*>(&zero), 4);
    const char address[] = "192.168.7.20";
    reg->setValue(key, "IPAddress", platform::REG_SZ, reinterpret_cast<const uint8_t*>(address), sizeof address);
    reg->closeKey(key);
  }
  /// ProfileVer of `name` as text, "" when it does not read.
  std::string version(const std::string& name) {
    platform::HKEY key = 0;
    if (registry_->openKey(platform::HKEY_USERS, std::string(profiles::kRootKeyPath) + "\\" + name,
                           platform::KEY_READ, &key) != platform::ERROR_SUCCESS) {
      return "";
    }
    char text[8] = {};
    uint32_t size = sizeof text - 1;
    registry_->queryValue(key, "ProfileVer", nullptr, reinterpret_cast<uint8_t*>(text), &size);
    registry_->closeKey(key);
    return text;
  }
  /// Answers the conversion prompt: ticks the box when asked, then Yes or No. Posted
  /// after the offer, so the prompt's own loop handles it.
  void answerPrompt(bool yes, bool tick) {
    app_->postCall([this, yes, tick] {
      auto* prompt = dynamic_cast<ui::ConversionPrompt*>(app_->findWindow("", "Profile Manager"));
      ASSERT_NE(prompt, nullptr);
      if (tick) prompt->controlAs<framework::CheckButton>(ui::ConversionPrompt::kNeverAskId)->click();
      prompt->controlAs<framework::PushButton>(yes ? 1 : 2)->click();
    });
  }
};

TEST_F(PagesStartupTest, ThePageSwitchMessageShowsAndLeavesTheNoDevicePage) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  program_->options().animateWnd = 0;
  framework::FormView* noDevice = program_->page(ui::kNoDevicePageKey);
  ASSERT_EQ(shown(), &view());

  view().send(ui::kMsgPageSwitch, 0);
  EXPECT_EQ(shown(), noDevice);
  EXPECT_TRUE(view().engine().noDevicePageShown);
  EXPECT_TRUE(noDevice->visible());
  EXPECT_FALSE(view().visible());
  EXPECT_EQ(noDevice->id(), ui::kFirstPaneId);
  EXPECT_EQ(fader(), nullptr) << "no fader without the animation option";

  // Asked again, nothing changes; the way back shows the main page.
  view().send(ui::kMsgPageSwitch, 0);
  EXPECT_EQ(view().pageSwitch()->previous(), &view());
  view().send(ui::kMsgPageSwitch, 1);
  EXPECT_EQ(shown(), &view());
  EXPECT_FALSE(view().engine().noDevicePageShown);
  EXPECT_EQ(view().id(), ui::kFirstPaneId);
  view().send(ui::kMsgPageSwitch, 1);
  EXPECT_EQ(view().pageSwitch()->previous(), noDevice);
  EXPECT_EQ(traced("view"), (std::vector<std::string>{"view: the no-device page is shown", "view: the main page is shown"}));
}

TEST_F(PagesStartupTest, WithTheAnimationOptionThePageLeftFadesInPlace) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  program_->options().animateWnd = 1;
  const framework::Rect mainOnScreen = view().screenRect();
  view().send(ui::kMsgPageSwitch, 0);
  ASSERT_NE(fader(), nullptr);
  runFor(40);
  ASSERT_NE(fader(), nullptr);
  EXPECT_EQ(fader()->rect(), mainOnScreen) << "style 4 stays in place";
  EXPECT_LT(*fader()->layeredAlpha(), 255);
  runFor(300);
  EXPECT_EQ(fader(), nullptr);
}

TEST_F(PagesStartupTest, TheSettingsCommandAndItsWayBackGoThroughThePageSwitch) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  program_->switchToPage(ui::kSettingsPageKey);
  EXPECT_EQ(shown(), program_->page(ui::kSettingsPageKey));
  program_->switchToPage(ui::kMainPageKey);
  EXPECT_EQ(shown(), &view());
  EXPECT_EQ(view().pageSwitch()->previous(), program_->page(ui::kSettingsPageKey));
}

TEST_F(PagesStartupTest, WhatAPageChangeMeansReachesTheView) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  runFor(100);
  ui::PageSwitch& pages = *view().pageSwitch();
  const uint32_t exclusiveBefore = program_->options().exclusiveMode;
  pages.show(pages.find(ui::kSettingsPageKey), PageNotice::toggleExclusive, nullptr, ui::kFadeDriftLeft);
  EXPECT_NE(program_->options().exclusiveMode.load(), exclusiveBefore);
  EXPECT_TRUE(tracedContains("monitor.mode", exclusiveBefore ? "exclusive mode off" : "exclusive mode on"));
  pages.show(nullptr, PageNotice::toggleExclusive, nullptr, ui::kFadeDriftRight);
  EXPECT_EQ(program_->options().exclusiveMode.load(), exclusiveBefore);
  // An adapter handed with the change is put back on its active profile when it left it.
  ASSERT_NE(view().profileStore(), nullptr);
  profiles::ProfileRecord home;
  home.name = "Home";
  home.editMode = profiles::kEditNew;
  home.wireless = program_->adapters().at(0);
  home.wireless.ssid = "home";
  home.wireless.networkType = 1;
  home.wireless.frequencyKHz = 2462000;
  home.tcpip.dhcpIp = 1;
  home.tcpip.dhcpDns = 1;
  ASSERT_EQ(view().profileStore()->save(home), profiles::ProfileStore::SaveResult::saved);
  view().profileStore()->markers().writeActive("Home");
  pages.show(pages.find(ui::kSettingsPageKey), PageNotice::checkActiveProfile, &program_->adapters().at(0),
             ui::kFadeDriftLeft);
  EXPECT_TRUE(tracedContains("monitor", "adapter 0 left \"Home\": applying it again"));
  pages.show(nullptr, PageNotice::none, nullptr, ui::kFadeDriftRight);

  // The editor's record is saved on the way back from its last page.
  profiles::ProfileRecord record;
  record.name = "Office";
  record.editMode = profiles::kEditNew;
  record.tcpip.dhcpIp = 1;
  record.tcpip.dhcpDns = 1;
  program_->editProfile(record);
  ASSERT_EQ(shown(), program_->page(ui::kTcpIpPageKey));
  pages.show(nullptr, PageNotice::saveProfile, nullptr, ui::kFadeDriftRight);
  EXPECT_EQ(shown(), &view());
  EXPECT_TRUE(tracedContains("profiles", "saved \"Office\" wired"));
}

TEST_F(PagesStartupTest, TheConversionOfferedAndAcceptedConvertsInOneRun) {
  seedOldProfile("Old office");
  ASSERT_EQ(start(notebook()), StartResult::running);
  // The main page's list found the old profile and the monitor's next poll would offer
  // the conversion; here the offers come from the test alone.
  view().engine().conversionPromptPending = false;
  runFor(100);
  EXPECT_EQ(version("Old office"), "");
  view().post(ui::kMsgOfferConversion);
  answerPrompt(true, false);  // handled inside the prompt's loop
  runFor(2000);
  EXPECT_EQ(version("Old office"), "3.0");
  EXPECT_TRUE(tracedContains("conversion", "1 converted, 0 deleted, 0 kept"));
  EXPECT_TRUE(tracedContains("notice", "Profile Conversion is completed"));
  EXPECT_FALSE(view().engine().conversionDeclined);
  EXPECT_EQ(app_->findWindow("", "Converting Profiles..."), nullptr) << "the progress window closed";
}

TEST_F(PagesStartupTest, NoWithTheNeverAskBoxStopsTheOffersUntilTheProgramEnds) {
  seedOldProfile("Old office");
  ASSERT_EQ(start(notebook()), StartResult::running);
  // The main page's list found the old profile and the monitor's next poll would offer
  // the conversion; here the offers come from the test alone.
  view().engine().conversionPromptPending = false;
  runFor(100);
  view().post(ui::kMsgOfferConversion);
  answerPrompt(false, true);
  runFor(500);
  EXPECT_TRUE(view().engine().conversionDeclined);
  EXPECT_EQ(version("Old office"), "") << "declined: nothing converted";
  // The next offer shows no prompt at all.
  view().post(ui::kMsgOfferConversion);
  runFor(500);
  EXPECT_EQ(app_->findWindow("", "Profile Manager"), nullptr);
  EXPECT_FALSE(tracedContains("conversion", "converted"));
}

}  // namespace
}  // namespace qrv::app::testing
