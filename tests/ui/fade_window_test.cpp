// The faders on virtual time: tick periods, alpha per tick, the tick they close on, the
// motion per style, the layered window they show, and closing earlier faders by title.

#include "skin_fixture.h"

#include "ui/fade_window.h"

#include <string>
#include <vector>

namespace qrv::ui::testing {
namespace {

using framework::Rect;
using framework::Window;

class FadeWindowTest : public SkinTest {
 protected:
  // The search returns null once the fader is closed, so the tests use it to see the end of a
  // fader without touching a pointer that may be stale.
  Window* fader(const std::string& name) { return app_->findWindow("STATIC", name); }
};

struct TickCase {
  uint32_t duration;
  uint8_t startAlpha;
  uint32_t period;
  int closingTick;
};

// The alpha drops by 5 a tick, so there are startAlpha / 5 whole steps, and the period is the
// duration divided by them, rounded down: 200 gives 40 steps and 250 / 40 = 6. The closing tick is
// one past the steps, here 41. A start of 7 has one step, shows 7 and then 2, and closes on tick
// 2.
TEST_F(FadeWindowTest, TicksAtTheDurationOverTheStepsAndClosesOnTheTickAfterZero) {
  const TickCase cases[] = {
      {250, 200, 6, 41},  // the main page's adapter change
      {250, 255, 4, 52},  // a page switch
      {500, 255, 9, 52},  // a closing notice
      {100, 7, 100, 2},   // a single step
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.duration) + "/" + std::to_string(c.startAlpha));
    FadeWindow* f = FadeWindow::overWindow(*host_, c.duration, c.startAlpha, "QRV3_TESTFADER", 4, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->period(), c.period);
    std::vector<int> alphas;
    int tick = 0;
    // The closing tick hides the fader at once; its close follows from the queue.
    while (fader("QRV3_TESTFADER") != nullptr && fader("QRV3_TESTFADER")->visible() && tick < 100) {
      alphas.push_back(*f->layeredAlpha());
      app_->runFor(c.period);
      ++tick;
    }
    EXPECT_EQ(tick, c.closingTick);
    ASSERT_EQ(alphas.size(), static_cast<size_t>(c.closingTick));
    // The alpha is recorded before each tick, so entry 0 is the start value and the last entry for
    // a start of 200 is 200 - 5 * 40 = 0.
    for (size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(alphas[i], c.startAlpha - 5 * static_cast<int>(i));
    app_->runFor(1);
    EXPECT_EQ(fader("QRV3_TESTFADER"), nullptr);
  }
}

TEST_F(FadeWindowTest, ShowsTheTargetsPictureInALayeredTopmostToolWindowOverIt) {
  auto frame = framework::testing::makeTopLevel(*app_, "QuorvaneFrame", "Quorvane");
  FadeWindow* f = FadeWindow::overWindow(*host_, 250, 200, "QRV3_MAINFADER", 4, frame->handle());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fader("QRV3_MAINFADER"), f);
  EXPECT_EQ(f->rect(), host_->screenRect());
  EXPECT_EQ(f->owner(), frame->handle());
  EXPECT_TRUE(f->visible());
  EXPECT_TRUE(f->topmost());
  EXPECT_TRUE(f->isToolWindow());
  EXPECT_FALSE(f->enabled());
  EXPECT_EQ(f->exStyle() & framework::kWsExTransparent, framework::kWsExTransparent);
  EXPECT_EQ(f->layeredAlpha(), std::optional<uint8_t>(200));
  EXPECT_EQ(f->picture().width(), host_->rect().width());
  EXPECT_EQ(f->picture().height(), host_->rect().height());
  // A fader never takes the foreground from the window the user works in.
  EXPECT_NE(app_->foreground(), f->handle());
  // 41 ticks of 6 come to 246, so the fader has ended well within this time.
  app_->runFor(300);
  EXPECT_EQ(fader("QRV3_MAINFADER"), nullptr);
}

struct MotionCase {
  int style;
  int dx;
  int dy;
};

TEST_F(FadeWindowTest, MovesOnePixelPerTickInItsStyle) {
  // Screen y grows downwards, so style 0 moves up and style 3 down. Styles 5 and 6 move like 2 and
  // 1, and 4 stays in place, as does 9.
  const MotionCase cases[] = {{0, 0, -1}, {1, -1, 0}, {2, 1, 0}, {3, 0, 1},
                              {4, 0, 0},  {5, 1, 0},  {6, -1, 0}, {9, 0, 0}};
  for (const MotionCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    FadeWindow* f = FadeWindow::overWindow(*host_, 250, 255, "QRV3_SWITCHFADER", c.style, 0);
    ASSERT_NE(f, nullptr);
    const Rect start = f->rect();
    app_->runFor(3 * f->period());
    EXPECT_EQ(f->ticks(), 3);
    const Rect r = f->rect();
    EXPECT_EQ(r, (Rect{start.left + 3 * c.dx, start.top + 3 * c.dy, start.right + 3 * c.dx, start.bottom + 3 * c.dy}));
    // Three ticks are far from the end of the fade. The fader is closed here so that the next
    // style does not start with an older window of the same name.
    closeWindowsByTitle(*app_, "QRV3_SWITCHFADER");
    app_->runFor(1);
    EXPECT_EQ(fader("QRV3_SWITCHFADER"), nullptr);
  }
}

TEST_F(FadeWindowTest, NothingIsShownWithoutATargetOrWithTooLittleAlpha) {
  // An alpha of 4 is less than one step of 5, so there is nothing to fade.
  EXPECT_EQ(FadeWindow::overWindow(*host_, 250, 4, "QRV3_TESTFADER", 4, 0), nullptr);
  EXPECT_EQ(FadeWindow::overHandle(*app_, 0xFFFF, 250, 255, "QRV3_TESTFADER", 4, 0), nullptr);
  EXPECT_EQ(fader("QRV3_TESTFADER"), nullptr);
  FadeWindow* byHandle = FadeWindow::overHandle(*app_, host_->handle(), 250, 255, "QRV3_TESTFADER", 4, 0);
  ASSERT_NE(byHandle, nullptr);
  EXPECT_EQ(byHandle->rect(), host_->screenRect());
  app_->runFor(300);
  EXPECT_EQ(fader("QRV3_TESTFADER"), nullptr);
}

TEST_F(FadeWindowTest, ClosingByTitleEndsUpToSixWindowsOfThatNameOnly) {
  struct Case {
    int named;
    int closed;
  };
  // Eight windows of the name leave two open, because one call closes at most six.
  for (const Case c : {Case{3, 3}, Case{8, 6}, Case{0, 0}}) {
    SCOPED_TRACE(std::to_string(c.named) + " named");
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 0; i < c.named; ++i) {
      windows.push_back(framework::testing::makeTopLevel(*app_, "STATIC", "QRV3_POPUPFADER"));
    }
    auto other = framework::testing::makeTopLevel(*app_, "STATIC", "QRV3_MAINFADER");
    EXPECT_EQ(closeWindowsByTitle(*app_, "QRV3_POPUPFADER"), c.closed);
    app_->runFor(1);
    int left = 0;
    // The windows are counted through the test's own objects, which outlive the closing, so the
    // returned number is checked against what really went.
    for (const auto& w : windows) left += w->exists() ? 1 : 0;
    EXPECT_EQ(left, c.named - c.closed);
    EXPECT_TRUE(other->exists());
  }
}

TEST_F(FadeWindowTest, ANewFaderReplacesTheEarlierOneOfItsName) {
  FadeWindow::overWindow(*host_, 500, 255, "QRV3_POPUPFADER", 0, 0);
  app_->runFor(50);
  // The closing has to come before the new fader is made; since both share one name, the other
  // order would close the new one as well.
  closeWindowsByTitle(*app_, "QRV3_POPUPFADER");
  FadeWindow* second = FadeWindow::overWindow(*host_, 500, 255, "QRV3_POPUPFADER", 0, 0);
  app_->runFor(1);
  EXPECT_EQ(fader("QRV3_POPUPFADER"), second);
  EXPECT_EQ(app_->findWindow("STATIC", "QRV3_POPUPFADER", second->handle()), nullptr);
  // A fade of 500 from 255 takes 52 ticks of 9, which is 468, so the second fader is gone by then.
  app_->runFor(600);
  EXPECT_EQ(fader("QRV3_POPUPFADER"), nullptr);
}

}  // namespace
}  // namespace qrv::ui::testing
