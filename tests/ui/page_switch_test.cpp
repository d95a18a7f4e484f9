// The main frame's change of page on virtual time: finding pages by key, the previous
// page and "back", the pane ids, the notices for the main view, and the fader of the
// page left (only with the animation option, one at a time).

#include "pages_fixture.h"

#include "ui/fade_window.h"

#include <string>

namespace qrv::ui::testing {
namespace {

using framework::FormView;

/// "class:pane" of every page of `frame`, the shown one first, then the rest in creation order.
std::string panes(const framework::FrameWindow& frame, const FormView* shown) {
  // `shown` must be non-null: it is dereferenced without a check.
  std::string out = shown->className() + ":" + std::to_string(shown->id());
  for (framework::Window* child : frame.children()) {
    // Children that are not form views are skipped. The order follows the frame's child list, not
    // the ids, so the strings below keep their order while the numbers move.
    auto* v = dynamic_cast<FormView*>(child);
    if (v == nullptr || v == shown) continue;
    out += " " + v->className() + ":" + std::to_string(v->id());
  }
  return out;
}

// Each test starts as the fixture leaves it: the main view active, no previous page, animation
// off.
class PageSwitchTest : public PagesTest {};

TEST_F(PageSwitchTest, KeysNameThePagesByTheirClasses) {
  // 102 and 0 name no page here, so find() has to give null for them.
  const std::pair<int, FormView*> cases[] = {
      {kMainPageKey, main_.get()},      {kWirelessPageKey, pages_[0].get()}, {kTcpIpPageKey, pages_[1].get()},
      {kSettingsPageKey, pages_[2].get()}, {kNoDevicePageKey, noDevice_.get()}, {102, nullptr}, {0, nullptr}};
  for (const auto& [key, page] : cases) EXPECT_EQ(switch_->find(key), page) << key;
}

// A null page means "go to the previous one", and the page left then becomes the previous. After
// main -> settings, three such calls therefore give main, settings, main.
TEST_F(PageSwitchTest, ThePreviousPageTwiceTogglesBetweenTheLastTwoPages) {
  FormView* settings = switch_->find(kSettingsPageKey);
  ASSERT_TRUE(switch_->show(settings, PageNotice::none, nullptr, kFadeDriftLeft));
  EXPECT_EQ(frame_->activeView(), settings);
  EXPECT_EQ(switch_->previous(), main_.get());
  EXPECT_TRUE(settings->visible());
  EXPECT_FALSE(main_->visible());

  struct Step {
    FormView* expectShown;
    FormView* expectPrevious;
  } steps[] = {{main_.get(), settings}, {settings, main_.get()}, {main_.get(), settings}};
  for (const Step& s : steps) {
    ASSERT_TRUE(switch_->show(nullptr, PageNotice::none, nullptr, kFadeDriftRight));
    EXPECT_EQ(frame_->activeView(), s.expectShown);
    EXPECT_EQ(switch_->previous(), s.expectPrevious);
    EXPECT_TRUE(s.expectShown->visible());
    EXPECT_FALSE(s.expectPrevious->visible());
  }
}

// The two pages swap ids, so nothing returns to its creation id by itself. Wireless (59649) takes
// 59648 and main gets 59649; TCP/IP (59650) then takes 59648 and wireless gets 59650. When main
// comes back it hands its 59649 to TCP/IP, and wireless stays at 59650.
TEST_F(PageSwitchTest, ThePageShownHoldsTheFirstPaneIdAndThePageLeftTakesItsId) {
  FormView* wireless = switch_->find(kWirelessPageKey);
  FormView* tcpip = switch_->find(kTcpIpPageKey);
  EXPECT_EQ(panes(*frame_, main_.get()),
            "CQRV3View:59648 QRV3Wireless:59649 QRV3TcpIp:59650 QRV3Option:59651 QRV3NoDevs:59652");
  switch_->show(wireless, PageNotice::none, nullptr, kFadeDriftLeft);
  EXPECT_EQ(panes(*frame_, wireless),
            "QRV3Wireless:59648 CQRV3View:59649 QRV3TcpIp:59650 QRV3Option:59651 QRV3NoDevs:59652");
  switch_->show(tcpip, PageNotice::none, nullptr, kFadeDriftLeft);
  EXPECT_EQ(panes(*frame_, tcpip),
            "QRV3TcpIp:59648 CQRV3View:59649 QRV3Wireless:59650 QRV3Option:59651 QRV3NoDevs:59652");
  switch_->show(main_.get(), PageNotice::none, nullptr, kFadeDriftRight);
  EXPECT_EQ(panes(*frame_, main_.get()),
            "CQRV3View:59648 QRV3Wireless:59650 QRV3TcpIp:59649 QRV3Option:59651 QRV3NoDevs:59652");
  // Exactly one page is shown at any time.
  int shown = 0;
  for (framework::Window* child : frame_->children()) shown += child->visible() ? 1 : 0;
  EXPECT_EQ(shown, 1);
}

// The fixture activates the main view directly on the frame, not through show(), so there is no
// previous page to fall back on yet.
TEST_F(PageSwitchTest, NothingToShowChangesNothing) {
  // No page given and none shown before; a page of another frame.
  EXPECT_FALSE(switch_->show(nullptr, PageNotice::toggleExclusive, nullptr, kFadeInPlace));
  framework::FrameWindow other(*app_);
  framework::CreateParams p;
  p.className = "Other";
  p.rect = framework::Rect{0, 0, 100, 100};
  ASSERT_TRUE(other.createFrame(p));
  // It has the class name of the frame's own settings page, so only its parent frame tells the two
  // apart.
  FormView stranger(*app_, templates_[common::TemplateSlot::settings]);
  ASSERT_TRUE(stranger.createView(other, 0xE905, "QRV3Option"));
  EXPECT_FALSE(switch_->show(&stranger, PageNotice::toggleExclusive, nullptr, kFadeInPlace));
  EXPECT_EQ(frame_->activeView(), main_.get());
  EXPECT_EQ(switch_->previous(), nullptr);
  // Both refused calls carried a real notice, so an empty list shows that a failed change tells
  // the view nothing.
  EXPECT_TRUE(notices_.empty());
  other.destroy();
}

// Each round starts and ends on the main view, so the first show() is a real change, the second
// finds its page already shown, and the third goes back with no adapter. Only the adapter's
// address is compared.
TEST_F(PageSwitchTest, EveryNoticeButNoneReachesTheViewWithItsAdapter) {
  netconfig::AdapterEntry adapter;
  const PageNotice all[] = {PageNotice::none, PageNotice::saveProfile, PageNotice::checkActiveProfile,
                            PageNotice::toggleExclusive, PageNotice::showPriority};
  for (PageNotice n : all) {
    notices_.clear();
    SCOPED_TRACE(static_cast<int>(n));
    // Each change goes to another page; the notice also comes when the page is shown already.
    switch_->show(switch_->find(kSettingsPageKey), n, &adapter, kFadeDriftLeft);
    switch_->show(switch_->find(kSettingsPageKey), n, &adapter, kFadeDriftLeft);
    switch_->show(main_.get(), n, nullptr, kFadeDriftRight);
    if (n == PageNotice::none) {
      EXPECT_TRUE(notices_.empty());
      continue;
    }
    // Fatal on a wrong count, because the entries are indexed next.
    ASSERT_EQ(notices_.size(), 3u);
    EXPECT_EQ(notices_[0].notice, n);
    EXPECT_EQ(notices_[0].adapter, &adapter);
    EXPECT_EQ(notices_[1].adapter, &adapter);
    EXPECT_EQ(notices_[2].adapter, nullptr);
  }
}

TEST_F(PageSwitchTest, WithoutTheAnimationOptionNoFaderIsMade) {
  animate_ = false;
  for (int key : {kSettingsPageKey, kMainPageKey, kNoDevicePageKey, kMainPageKey}) {
    ASSERT_TRUE(switch_->show(switch_->find(key), PageNotice::none, nullptr, kFadeInPlace));
    EXPECT_TRUE(faders().empty());
    // Lets a fader that was only queued by the switch appear as well.
    app_->runFor(1);
    EXPECT_TRUE(faders().empty());
  }
  // faders() counts visible windows only; this looks the fader up by class and name instead.
  EXPECT_EQ(app_->findWindow("STATIC", kSwitchFaderName), nullptr);
}

TEST_F(PageSwitchTest, ThePageLeftFadesOutOverItselfInTheGivenStyle) {
  animate_ = true;
  // Taken before the switch, while the main view is still the page shown.
  const framework::Rect mainOnScreen = main_->screenRect();
  ASSERT_TRUE(switch_->show(switch_->find(kSettingsPageKey), PageNotice::none, nullptr, kFadeDriftLeft));
  ASSERT_EQ(faders().size(), 1u);
  auto* fader = dynamic_cast<FadeWindow*>(faders()[0]);
  ASSERT_NE(fader, nullptr);
  EXPECT_EQ(fader->rect(), mainOnScreen);
  EXPECT_EQ(fader->owner(), frame_->handle());
  EXPECT_EQ(fader->layeredAlpha(), std::optional<uint8_t>(255));
  // The division is cut to whole milliseconds: 250 / 51 = 4.9 gives 4.
  EXPECT_EQ(fader->period(), 4u);  // 250 ms over 51 steps
  // Ten ticks of 4 ms, hence the 10 pixels below.
  app_->runFor(4 * 10);
  EXPECT_EQ(fader->rect().left, mainOnScreen.left - 10) << "drifts a pixel left per tick";
  // 51 steps of 4 ms last 204 ms; with the 40 ms already run, this goes well past the end.
  app_->runFor(250);
  EXPECT_TRUE(faders().empty());
}

TEST_F(PageSwitchTest, ASecondFadeClosesTheRunningFaderFirst) {
  animate_ = true;
  ASSERT_TRUE(switch_->show(switch_->find(kSettingsPageKey), PageNotice::none, nullptr, kFadeDriftLeft));
  // Five ticks in, so the first fader is still running when the next change comes.
  app_->runFor(20);
  ASSERT_EQ(faders().size(), 1u);
  // Kept as a handle, not a pointer, because the window is gone by the time it is looked up again.
  framework::WindowHandle first = faders()[0]->handle();
  ASSERT_TRUE(switch_->show(nullptr, PageNotice::none, nullptr, kFadeDriftRight));
  // Shorter than one 4 ms tick, so the new fader must still be at its full alpha of 255, which the
  // old one had already begun to lose.
  app_->runFor(1);
  ASSERT_EQ(faders().size(), 1u);
  EXPECT_NE(faders()[0]->handle(), first);
  EXPECT_EQ(app_->fromHandle(first), nullptr) << "the first fader is gone";
  EXPECT_EQ(dynamic_cast<FadeWindow*>(faders()[0])->layeredAlpha(), std::optional<uint8_t>(255));
}

}  // namespace
}  // namespace qrv::ui::testing
