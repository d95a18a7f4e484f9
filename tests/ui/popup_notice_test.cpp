// The notices on virtual time: the style DisablePopup picks (with and without the screen
// saver), the balloon's fields, the popup's slide from behind a taskbar on each edge
// (hidden ones included) tick by tick, its rest and fading copy, a second notice and a
// click in the middle of a slide, and what the popup paints.

#include "notice_fixture.h"

#include "framework/canvas.h"
#include "ui/fade_window.h"

#include <QColor>

#include <string>
#include <vector>

namespace qrv::ui::testing {
namespace {

using framework::Point;
using framework::Rect;

// Several expectations depend on this text: the balloon cuts it after its second space, which
// gives "Acme Wireless ...", so a new name must change those too.
const std::string kAdapter = "Acme Wireless LAN Mini-PCI Adapter";

// Takes the upper left corner; right and bottom are exclusive. With the 174 by 120 popup, {850,
// 648} gives {850, 648, 1024, 768}, flush with the lower right corner of the 1024 by 768 screen.
Rect popupAt(Point p) { return Rect{p.x, p.y, p.x + PopupWindow::kWidth, p.y + PopupWindow::kHeight}; }

std::vector<std::string> lines(const platform::Trace& trace, const char* channel) { return trace.channel(channel); }

// ---- Which style shows a notice

struct StyleCase {
  int32_t disablePopup;
  bool screenSaver;
  int kind;
  bool popup;
  bool balloon;
};

// Option 0 shows the popup unless the screen saver runs, 1 shows the balloon even then, and other
// values show neither. Kinds outside the three known ones, here 3 and -1, show nothing under
// either style.
TEST_F(NoticeTest, TheOptionAndTheScreenSaverChooseThePopupTheBalloonOrNothing) {
  const StyleCase cases[] = {
      {0, false, NoticeKind::Info, true, false},   {0, true, NoticeKind::Info, false, false},
      {1, false, NoticeKind::Info, false, true},   {1, true, NoticeKind::Warning, false, true},
      {2, false, NoticeKind::Info, false, false},  {2, true, NoticeKind::Info, false, false},
      {7, false, NoticeKind::Done, false, false},  // not a value the loaded option has: nothing
      {0, false, 3, false, false},                 {1, false, 3, false, false},
      {0, false, -1, false, false},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE("DisablePopup " + std::to_string(c.disablePopup) + (c.screenSaver ? " saver" : "") + " kind " +
                 std::to_string(c.kind));
    style(c.disablePopup);
    desktop_.saver = c.screenSaver;
    // The trace keeps the lines of earlier cases, so a balloon is recognised by the channel
    // growing during this notice, not by its content.
    const size_t balloonsBefore = lines(trace_, "tray").size();
    tray_->ShowNotice(c.kind, "Cable is plugged in", kAdapter);
    EXPECT_EQ(popup() != nullptr, c.popup);
    EXPECT_EQ(app_->findWindow(PopupWindow::kClassName, std::string(PopupWindow::kTitle)) != nullptr, c.popup);
    EXPECT_EQ(lines(trace_, "tray").size() > balloonsBefore, c.balloon);
    // With 75 steps the popup lives 226 ticks before its copy starts to fade. Waiting 400 keeps
    // one case's windows from being counted in the next.
    ticks(400);  // the popup and its fading copy are gone
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(fader(), nullptr);
  }
}

TEST_F(NoticeTest, NoIconNoNotice) {
  // A tray that was never added: the balloon fails and the popup has no window class.
  CSystemTray old(CSystemTray::Context{*app_, *catalogue_, *options_, true, 3});
  EXPECT_FALSE(old.Create(nullptr, 0x403, "Quorvane", kTrayIcon, 165));
  // Tries both styles that can show something, the popup (0) and the balloon (1), since each has
  // to give up by its own path.
  for (int32_t s : {0, 1}) {
    style(s);
    old.ShowNotice(NoticeKind::Info, "Cable is plugged in", kAdapter);
  }
  EXPECT_EQ(old.popups(), nullptr);
  EXPECT_EQ(app_->findWindow(PopupWindow::kClassName, std::nullopt), nullptr);
  EXPECT_EQ(shellRecord().balloonText, "");
}

// ---- The balloon

TEST_F(NoticeTest, TheBalloonCarriesTitleTimeOutAndTheKindsIconAndLeavesIconAndTip) {
  style(1);
  const std::pair<int, uint32_t> cases[] = {{NoticeKind::Info, 1}, {NoticeKind::Done, 1}, {NoticeKind::Warning, 3}};
  for (auto [kind, icon] : cases) {
    SCOPED_TRACE(kind);
    tray_->ShowNotice(kind, "Cable is plugged out", std::nullopt);
    const framework::TrayRecord r = shellRecord();
    // Only the balloon part is flagged in the call, which is why the icon and the tip set when the
    // tray icon was added must still be there below.
    EXPECT_EQ(r.flags, framework::kNifInfo);
    EXPECT_EQ(r.balloonIcon, icon);
    EXPECT_EQ(r.balloonTitle, "Quorvane");
    EXPECT_EQ(r.balloonTimeoutMs, 10000u);
    EXPECT_EQ(r.balloonText, "Cable is plugged out");
    EXPECT_EQ(r.icon, kTrayIcon);
    EXPECT_EQ(r.tip, "Quorvane (3.0107.0216.01)");
  }
  // The last case was the warning, hence icon=3 in the newest line.
  EXPECT_EQ(lines(trace_, "tray").back(),
            "tray: balloon id=167 title=\"Quorvane\" text=\"Cable is plugged out\" timeout=10000 icon=3");
}

TEST_F(NoticeTest, TheBalloonBeginsWithTheShortAdapterNameLine) {
  style(1);
  struct Case {
    std::optional<std::string> name;
    std::string text;
  };
  // The name is cut after its second space, or at 25 characters when it has fewer spaces: the
  // 30-character name stops at Y. The dots follow even a name that was not shortened, such as
  // WLAN, and without a name the whole line is left out.
  const Case cases[] = {
      {kAdapter, "[Acme Wireless ...]\nWireless connected to\n(office)"},  // ends with the second space
      {"WLAN", "[WLAN...]\nWireless connected to\n(office)"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "[ABCDEFGHIJKLMNOPQRSTUVWXY...]\nWireless connected to\n(office)"},
      {std::nullopt, "Wireless connected to\n(office)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    tray_->ShowNotice(NoticeKind::Info, "Wireless connected to\n(office)",
                      c.name ? std::optional<std::string_view>(*c.name) : std::nullopt);
    EXPECT_EQ(shellRecord().balloonText, c.text);
  }
}

TEST_F(NoticeTest, ALongBalloonIsCutTo255BytesNeverInsideACharacter) {
  style(1);
  // "[WLAN...]\n" is 10 bytes; 244 more bytes fill 254, and the Korean character's three
  // bytes would end at 257.
  const std::string text = std::string(244, 'a') + "가" + std::string(20, 'b');
  tray_->ShowNotice(NoticeKind::Info, text, std::string_view("WLAN"));
  // The result is 254 bytes, one below the limit. The character that does not fit ends the text,
  // so the b's after it are dropped too instead of moving up.
  EXPECT_EQ(shellRecord().balloonText, "[WLAN...]\n" + std::string(244, 'a'));
}

// ---- The slide

struct EdgeCase {
  const char* name;
  std::optional<Rect> taskbar;
  // Upper left corner before the first tick, just outside the screen on the taskbar's side: y 768
  // or -120, x -174 or 1024. Slides up or down keep x at 850, sideways ones keep y at 648.
  Point start;
  int direction;
  // Half of the popup's extent along the slide plus the taskbar's thickness, as each tick moves
  // two pixels: (120 + 30) / 2 = 75 at the bottom, (174 + 60) / 2 = 117 at the left. A hidden
  // taskbar adds nothing, not even its two visible pixels, so 120 / 2 = 60. For the height 31, 151
  // / 2 gives 75 and the popup ends one pixel over the taskbar.
  int steps;
  Rect end;  ///< where the slide ends
};

TEST_F(NoticeTest, ThePopupSlidesOutFromBehindTheTaskbarTwoPixelsATick) {
  style(0);
  const EdgeCase cases[] = {
      // The lower edge ends on the taskbar's upper edge.
      {"bottom", Rect{0, 738, 1024, 768}, {850, 768}, DriftDirection::Up, 75, popupAt({850, 618})},
      // An odd height: the halving drops the remainder.
      {"bottom 31", Rect{0, 737, 1024, 768}, {850, 768}, DriftDirection::Up, 75, popupAt({850, 618})},
      // Hidden below the screen: the popup ends flush with the bottom.
      {"bottom hidden", Rect{0, 766, 1024, 796}, {850, 768}, DriftDirection::Up, 60, popupAt({850, 648})},
      {"top", Rect{0, 0, 1024, 30}, {850, -120}, DriftDirection::Down, 75, popupAt({850, 30})},
      {"top hidden", Rect{0, -28, 1024, 2}, {850, -120}, DriftDirection::Down, 60, popupAt({850, 0})},
      {"left", Rect{0, 0, 60, 768}, {-174, 648}, DriftDirection::Right, 117, popupAt({60, 648})},
      {"left hidden", Rect{-28, 0, 2, 768}, {-174, 648}, DriftDirection::Right, 87, popupAt({0, 648})},
      {"right", Rect{964, 0, 1024, 768}, {1024, 648}, DriftDirection::Left, 117, popupAt({790, 648})},
      {"right hidden", Rect{1022, 0, 1052, 768}, {1024, 648}, DriftDirection::Left, 87, popupAt({850, 648})},
      {"none", std::nullopt, {850, 768}, DriftDirection::Up, 75, popupAt({850, 618})},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    desktop_.taskbar = c.taskbar;
    tray_->ShowNotice(NoticeKind::Info, "Cable is plugged in", kAdapter);
    PopupWindow* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->record().direction, c.direction);
    EXPECT_EQ(p->record().steps, c.steps);
    ASSERT_EQ(p->rect(), popupAt(c.start));
    const Point step = driftStep(c.direction);
    // Five ticks more than the slide needs show that the popup then stays put.
    for (int tick = 1; tick <= c.steps + 5; ++tick) {
      ticks(1);
      // The travel is capped at the last step: with 75 steps, tick 10 gives 20 pixels and tick 80
      // still gives 150.
      const int moved = 2 * std::min(tick, c.steps);
      ASSERT_EQ(p->rect(), popupAt({c.start.x + moved * step.x, c.start.y + moved * step.y})) << "tick " << tick;
    }
    EXPECT_EQ(p->rect(), c.end);
    // Lets this popup run out; a notice shown while it is still up would fade it first and leave a
    // copy behind.
    ticks(400);
  }
}

TEST_F(NoticeTest, ThePopupRestsThenLeavesAFadingCopyThatDriftsOn) {
  style(0);
  tray_->ShowNotice(NoticeKind::Done, "Profile Conversion is\ncompleted", std::nullopt);
  PopupWindow* p = popup();
  ASSERT_NE(p, nullptr);
  // The popup is destroyed later in the test, so its end is checked by handle; p must not be used
  // after that.
  const framework::WindowHandle handle = p->handle();
  ticks(75 + 150);
  ASSERT_EQ(popup(), p) << "still resting after its slide and 150 ticks";
  EXPECT_EQ(fader(), nullptr);
  ticks(1);  // the counter now exceeds steps + 150
  framework::Window* f = fader();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->rect(), popupAt({850, 618}));
  EXPECT_EQ(f->layeredAlpha(), std::optional<uint8_t>(255));
  EXPECT_EQ(static_cast<FadeWindow*>(f)->period(), 9u);  // 500 ms over 51 steps
  // One fade period: the copy moves one pixel in the slide's direction and loses 5 of its 255
  // alpha. At that rate it needs 51 steps, 459 ms in all, so the 600 ms below outlast it.
  app_->runFor(9);
  EXPECT_EQ(app_->fromHandle(handle), nullptr) << "closed from its queue";
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(f->rect(), popupAt({850, 617})) << "the copy drifts on upwards";
  EXPECT_EQ(f->layeredAlpha(), std::optional<uint8_t>(250));
  app_->runFor(600);
  EXPECT_EQ(fader(), nullptr);
}

TEST_F(NoticeTest, ASecondNoticeDuringTheSlideFadesTheFirstWhereItIsAndStartsOver) {
  style(0);
  tray_->ShowNotice(NoticeKind::Info, "Cable is plugged in", kAdapter);
  PopupWindow* first = popup();
  ASSERT_NE(first, nullptr);
  const framework::WindowHandle firstHandle = first->handle();
  ticks(20);
  // 20 ticks of two pixels: 768 - 40 = 728. The fading copy must appear at this same place.
  ASSERT_EQ(first->rect(), popupAt({850, 728}));
  tray_->ShowNotice(NoticeKind::Warning, "Cable is plugged out", kAdapter);
  EXPECT_EQ(app_->fromHandle(firstHandle), nullptr) << "the first is gone before the second is made";
  framework::Window* f = fader();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->rect(), popupAt({850, 728}));
  PopupWindow* second = popup();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->record().kind, NoticeKind::Warning);
  EXPECT_EQ(second->counter(), 0);
  EXPECT_EQ(second->rect(), popupAt({850, 768}));
  ticks(10);
  EXPECT_EQ(second->rect(), popupAt({850, 748}));
  // A third while the first's copy still fades: that copy vanishes at once.
  tray_->ShowNotice(NoticeKind::Info, "Cable is plugged in", kAdapter);
  // Handles what is already queued without moving the clock, so the old copy's closing is seen
  // while the new copy has not yet drifted from 748.
  app_->runFor(0);
  EXPECT_EQ(faderCount(), 1);
  EXPECT_EQ(fader()->rect(), popupAt({850, 748}));
  ticks(400);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(faderCount(), 0);
}

TEST_F(NoticeTest, AClickStopsThePopupAndItFadesFromWhereItIsAtTheNextTick) {
  style(0);
  struct ClickCase {
    const char* name;
    int ticksBefore;
    Point at;
  };
  // The sliding popup has moved 10 * 2 pixels up from 768; the resting one finished its 75 steps
  // 20 ticks earlier and stands at 618.
  const ClickCase cases[] = {
      {"sliding", 10, {850, 748}},
      {"resting", 75 + 20, {850, 618}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    tray_->ShowNotice(NoticeKind::Info, "Cable is plugged in", kAdapter);
    PopupWindow* p = popup();
    ASSERT_NE(p, nullptr);
    const framework::WindowHandle handle = p->handle();
    ticks(c.ticksBefore);
    p->send(framework::kWmLButtonDown, 1, 0);
    EXPECT_EQ(fader(), nullptr) << "nothing happens before the next tick";
    // Without the click this tick would take the sliding popup on to 746 and leave the resting one
    // waiting, so the copy at the old place shows that the click was noted.
    ticks(1);
    ASSERT_NE(fader(), nullptr);
    EXPECT_EQ(fader()->rect(), popupAt(c.at)) << "the popup did not move on";
    app_->runFor(9);
    EXPECT_EQ(app_->fromHandle(handle), nullptr);
    ticks(400);
  }
}

// ---- The window and its picture

TEST_F(NoticeTest, ThePopupIsATopmostToolWindowThatNeverTakesTheForeground) {
  style(0);
  auto frame = framework::testing::makeTopLevel(*app_, "QuorvaneFrame", "Quorvane");
  frame->show(framework::ShowCommand::Normal);
  // Another window has to hold the foreground first, otherwise the check that the popup leaves it
  // alone would prove nothing.
  frame->setForeground();
  tray_->ShowNotice(NoticeKind::Info, "Cable is plugged in", std::nullopt);
  PopupWindow* p = popup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->className(), "QRV3 Popup Class");
  EXPECT_EQ(p->title(), "Message Window");
  EXPECT_TRUE(p->visible());
  EXPECT_TRUE(p->topmost());
  EXPECT_TRUE(p->isToolWindow());
  EXPECT_EQ(p->owner(), 0u);
  EXPECT_EQ(app_->foreground(), frame->handle());
  EXPECT_EQ(lines(trace_, "window").back(), "window: show QRV3 Popup Class \"Message Window\"");
  EXPECT_EQ(lines(trace_, "popup").back(), "popup: open kind=0 \"Cable is plugged in\" at 850,768 up steps=75");
}

TEST_F(NoticeTest, EachKindHasItsOwnPictureOfThePopupsSize) {
  const std::pair<int, int> cases[] = {{NoticeKind::Info, 173}, {NoticeKind::Done, 176}, {NoticeKind::Warning, 175}};
  std::vector<QRgb> symbolColours;
  for (auto [kind, id] : cases) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(PopupWindow::pictureFor(kind), id);
    const QImage picture = resources_.bitmap(id);
    ASSERT_EQ(picture.size(), QSize(174, 120));
    // The frame is the same for all: the title strip's top and bottom, the bottom line.
    EXPECT_EQ(QColor(picture.pixel(60, 0)), QColor(176, 179, 180));
    EXPECT_EQ(QColor(picture.pixel(100, 119)), QColor(166, 155, 135));
    // This point lies in the symbol, the part that differs between the pictures; the three colours
    // are compared pairwise below.
    symbolColours.push_back(picture.pixel(20, 50));
  }
  // An unknown kind has no picture and gives 0.
  EXPECT_EQ(PopupWindow::pictureFor(3), 0);
  EXPECT_NE(symbolColours[0], symbolColours[1]);
  EXPECT_NE(symbolColours[1], symbolColours[2]);
  EXPECT_NE(symbolColours[0], symbolColours[2]);
}

/// The box around every navy pixel of a picture (the detail line's colour, anti-aliased).
Rect navyBox(const QImage& image) {
  // Starts inside out, so a picture without navy returns right = -1, which is less than left; the
  // caller's check relies on that.
  Rect box{image.width(), image.height(), -1, -1};
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c(image.pixel(x, y));
      // Blue must lead red and green by more than 50, which also accepts navy text blended into a
      // light background. Navy (0, 0, 128) passes; mixed half and half with white it is about
      // (128, 128, 192) and fails on red, so the palest edge pixels do not widen the box.
      if (c.blue() > 60 && c.blue() - c.red() > 50 && c.blue() - c.green() > 50 && c.red() < 120) {
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      }
    }
  }
  return box;
}

TEST_F(NoticeTest, TheDetailIsDrawnInNavyWithinItsBoxWhateverItsLength) {
  style(0);
  // The warning picture has no blue of its own.
  const std::string details[] = {"WLAN", kAdapter + " with a name far too long for the popup"};
  int widest = 0;
  for (const std::string& detail : details) {
    SCOPED_TRACE(detail);
    tray_->ShowNotice(NoticeKind::Warning, "Wireless Network is\nUnavailable", detail);
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->record().detail, detail) << "the detail is kept whole";
    const Rect box = navyBox(popup()->snapshot());
    // Catches the empty box first; its left and top are the picture's size and would pass the
    // lower bounds below.
    ASSERT_GT(box.right, box.left) << "no detail drawn";
    EXPECT_GE(box.left, 45);
    EXPECT_LE(box.right, 174 - 5);
    EXPECT_GE(box.top, 34);
    EXPECT_LE(box.bottom, 64);
    widest = std::max(widest, box.right);
    ticks(400);
  }
  // Guards against a detail cut far too early, which would satisfy all the bounds above.
  EXPECT_GT(widest, 150) << "the long detail fills its line up to the ellipsis";
}

TEST_F(NoticeTest, TheNoticeTextIsDrawnLineByLineCentredBelowTheSymbol) {
  style(0);
  tray_->ShowNotice(NoticeKind::Warning, "Wireless Network is\nUnavailable", std::nullopt);
  ASSERT_NE(popup(), nullptr);
  const QImage shot = popup()->snapshot();
  // Dark pixels of the black text: none above row 57, two separate lines below it, each
  // roughly centred.
  std::vector<int> rows;
  int left = 174, right = 0;
  // The scan leaves out five columns at each side and the last two rows, so that the popup's
  // border is not taken for text.
  for (int y = 0; y < 118; ++y) {
    bool dark = false;
    for (int x = 5; x < 169; ++x) {
      const QColor c(shot.pixel(x, y));
      if (c.red() < 60 && c.green() < 60 && c.blue() < 60) {
        dark = true;
        // Only rows from 57 down count for the width; dark pixels between rows 25 and 56 are
        // accepted but would spoil the centring.
        if (y >= 57) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    if (dark) rows.push_back(y);
  }
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 25) << "nothing black in the title strip";
  int bands = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A band begins at a dark row whose predecessor is not dark: rows 60, 61, 62, 75, 76 make two
    // bands, starting at 60 and 75. Two lines of text that touched would count as one.
    if (rows[i] >= 57 && (i == 0 || rows[i - 1] + 1 < rows[i])) ++bands;
  }
  EXPECT_EQ(bands, 2);
  // 87 is half the popup's width of 174. The extent covers both lines together, so the wider line
  // decides it.
  EXPECT_LT(std::abs((left + right) / 2 - 87), 6);
}

}  // namespace
}  // namespace qrv::ui::testing
