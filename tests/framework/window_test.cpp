// Windows: finding by class and title, show states and placement, z-order and
// foreground, styles, closing, screen metrics and the window trace.

#include "framework_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qrv::framework::testing {
namespace {

class WindowTest : public FrameworkTest {};

// Title and class narrow the search independently: an empty class accepts every class and a
// missing title every title. "Other" differs from the rest by title and is there to be passed
// over.
TEST_F(WindowTest, FindsTopLevelWindowsByTitleAndClassInZOrderAndTheNextOne) {
  auto a = makeTopLevel(*app_, "Alpha", "Quorvane");
  auto other = makeTopLevel(*app_, "Alpha", "Other");
  auto b = makeTopLevel(*app_, "Beta", "Quorvane");
  auto c = makeTopLevel(*app_, "Alpha", "Quorvane");
  // The newest window is on top until another is brought forward.
  auto collect = [&](const std::string& cls) {
    std::vector<WindowHandle> found;
    // Each search continues below the window found last, and a null result ends the walk. The
    // handles therefore come out from the top of the z-order down.
    for (Window* w = app_->findWindow(cls, std::string("Quorvane")); w != nullptr;
         w = app_->findWindow(cls, std::string("Quorvane"), w->handle())) {
      found.push_back(w->handle());
    }
    return found;
  };
  EXPECT_EQ(collect(""), (std::vector<WindowHandle>{c->handle(), b->handle(), a->handle()}));
  EXPECT_EQ(collect("Alpha"), (std::vector<WindowHandle>{c->handle(), a->handle()}));
  // Moves a to the top and leaves the order of the others alone: c, b, a becomes a, c, b.
  a->setForeground();
  EXPECT_EQ(collect(""), (std::vector<WindowHandle>{a->handle(), c->handle(), b->handle()}));
  EXPECT_EQ(app_->foreground(), a->handle());
  EXPECT_EQ(app_->findWindow("Gamma", std::nullopt), nullptr);
  EXPECT_EQ(app_->findWindow("", std::string("Other")), other.get());
  // Searching after a window that is gone finds nothing, as the system's search fails.
  const WindowHandle gone = b->handle();
  b->destroy();
  // The handle was saved before the window was destroyed. Although a and c still match the title,
  // the search does not start again from the top.
  EXPECT_EQ(app_->findWindow("", std::string("Quorvane"), gone), nullptr);
  EXPECT_EQ(collect(""), (std::vector<WindowHandle>{a->handle(), c->handle()}));
}

TEST_F(WindowTest, ShowCommandsSetVisibilityAndPlacement) {
  struct Case {
    ShowCommand cmd;
    bool visible;
    // The command is reported back as given, except that Default is recorded as Normal.
    ShowCommand placement;
    bool activates;
  };
  const Case cases[] = {
      {ShowCommand::Hide, false, ShowCommand::Hide, false},
      {ShowCommand::Normal, true, ShowCommand::Normal, true},
      {ShowCommand::NoActivate, true, ShowCommand::NoActivate, false},
      {ShowCommand::ShowNa, true, ShowCommand::ShowNa, false},
      {ShowCommand::ShowMinimized, true, ShowCommand::ShowMinimized, true},
      {ShowCommand::Minimize, true, ShowCommand::Minimize, true},
      {ShowCommand::ShowMinNoActive, true, ShowCommand::ShowMinNoActive, false},
      {ShowCommand::ShowMaximized, true, ShowCommand::ShowMaximized, true},
      {ShowCommand::Restore, true, ShowCommand::Restore, true},
      {ShowCommand::Default, true, ShowCommand::Normal, true},
  };
  for (const Case& c : cases) {
    // New windows for each case, so every command starts from a hidden window. The rectangle lies
    // at negative coordinates and must come back unchanged as the normal rectangle, also after
    // minimising or maximising.
    auto w = makeTopLevel(*app_, "Shown", "s", Rect{-2048, -2048, -1848, -1948});
    auto bystander = makeTopLevel(*app_, "Bystander", "b");
    // Gives the foreground to another window first. Whether w holds it afterwards then depends on
    // the command under test.
    bystander->show(ShowCommand::Normal);
    // show() returns whether the window was visible before, not whether the call worked, so the
    // first call on a new window gives false.
    EXPECT_FALSE(w->show(c.cmd)) << static_cast<int>(c.cmd);
    EXPECT_EQ(w->visible(), c.visible) << static_cast<int>(c.cmd);
    EXPECT_EQ(w->placement().showCmd, c.placement) << static_cast<int>(c.cmd);
    EXPECT_EQ(w->placement().normalRect, (Rect{-2048, -2048, -1848, -1948}));
    EXPECT_EQ(app_->foreground() == w->handle(), c.activates) << static_cast<int>(c.cmd);
    if (c.visible) {
      EXPECT_TRUE(w->show(ShowCommand::Hide));  // it was visible
    }
  }
}

TEST_F(WindowTest, ChildVisibilityFollowsTheParent) {
  auto top = makeTopLevel(*app_, "Top", "t");
  Window child(*app_);
  CreateParams p;
  p.className = "Child";
  p.parent = top.get();
  p.rect = Rect{5, 5, 50, 50};
  p.style = kWsChild | kWsVisible;
  ASSERT_TRUE(child.create(p));
  // The child has the visible style, but its parent is still hidden, and both are needed.
  EXPECT_FALSE(child.visible());
  top->show(ShowCommand::Normal);
  EXPECT_TRUE(child.visible());
  // The child's rectangle is relative to the parent, whose origin is at 10,10: 5 + 10 = 15 and 50
  // + 10 = 60.
  EXPECT_EQ(child.screenRect(), (Rect{15, 15, 60, 60}));
  EXPECT_EQ(child.parent(), top.get());
  EXPECT_EQ(top->children().size(), 1u);
  // Destroying the parent takes the child's window with it. The C++ object stays in scope and can
  // still be asked whether its window exists.
  top->destroy();
  EXPECT_FALSE(child.exists());
}

TEST_F(WindowTest, StylesTopmostToolWindowAndLayeredAlpha) {
  auto w = std::make_unique<Window>(*app_);
  CreateParams p;
  p.className = "STATIC";
  p.title = "QRV3_MAINFADER";
  p.rect = Rect{0, 0, 100, 100};
  p.style = kWsPopup | kWsDisabled;
  p.exStyle = kWsExLayered | kWsExToolWindow | kWsExTopmost | kWsExTransparent;
  ASSERT_TRUE(w->create(p));
  EXPECT_TRUE(w->topmost());
  EXPECT_TRUE(w->isToolWindow());
  EXPECT_FALSE(w->enabled());
  // A layered window starts fully opaque at 255. A window without that style has no alpha value at
  // all, as the plain one at the end shows.
  EXPECT_EQ(w->layeredAlpha(), std::optional<uint8_t>(255));
  // Set before the window is first shown, so the checks below also prove that showing it keeps the
  // value.
  w->setLayeredAlpha(200);
  w->show(ShowCommand::NoActivate);
  EXPECT_EQ(w->layeredAlpha(), std::optional<uint8_t>(200));
  // 200 / 255 is about 0.784. The tolerance leaves room for rounding in the widget's opacity.
  EXPECT_NEAR(w->widget()->windowOpacity(), 200 / 255.0, 0.01);
  EXPECT_TRUE(w->widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->widget()->windowFlags() & Qt::Tool);
  // The state and the widget's flag have to change together, so both are checked again.
  w->setTopmost(false);
  EXPECT_FALSE(w->topmost());
  EXPECT_FALSE(w->widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  auto plain = makeTopLevel(*app_, "Plain", "p");
  EXPECT_EQ(plain->layeredAlpha(), std::nullopt);
}

TEST_F(WindowTest, CaptionStylesChooseTheTitleBarBoxes) {
  struct Case {
    uint32_t style;
    Qt::WindowFlags on;
    Qt::WindowFlags off;
    // In these cases a caption without a sizing border fixes the size. The bare pop-up has neither
    // and is not fixed.
    bool fixedSize;
  };
  const Case cases[] = {
      // The main frame: close and minimise boxes, no maximise box, no sizing border.
      {kWsCaption | kWsSysMenu | kWsMinimizeBox, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint,
       Qt::WindowMaximizeButtonHint, true},
      {kWsCaption | kWsSysMenu | kWsMinimizeBox | kWsMaximizeBox | kWsThickFrame,
       Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint, Qt::FramelessWindowHint, false},
      {kWsPopup, Qt::FramelessWindowHint, Qt::WindowTitleHint, false},
      // A dialog: a pop-up with a caption has its title bar.
      {kWsPopup | kWsCaption | kWsSysMenu, Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
       Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint, true},
  };
  for (const Case& c : cases) {
    Window w(*app_);
    CreateParams p;
    p.className = "Frame";
    p.rect = Rect{0, 0, 300, 200};
    p.style = c.style;
    ASSERT_TRUE(w.create(p));
    const Qt::WindowFlags flags = w.widget()->windowFlags();
    // Compares with the full mask, so every expected flag must be set; a plain truth test would
    // pass with one of them. The next check wants none of the unwanted ones.
    EXPECT_EQ(flags & c.on, c.on) << c.style;
    EXPECT_FALSE(flags & c.off) << c.style;
    // A widget has a fixed size when its minimum and maximum are equal.
    EXPECT_EQ(w.widget()->minimumSize() == w.widget()->maximumSize(), c.fixedSize) << c.style;
    // A fixed size binds the user and not the program: the move must give 410 - 10 = 400 by 310 -
    // 10 = 300 in each case.
    w.move(Rect{10, 10, 410, 310});
    EXPECT_EQ(w.widget()->size(), QSize(400, 300)) << c.style;
  }
}

TEST_F(WindowTest, CloseSentAndPostedDestroysByDefaultAndAnOverrideCanHide) {
  class HidingWindow : public Window {
   public:
    using Window::Window;

   protected:
    // Does not call the base handler, which would destroy the window.
    void onClose() override { show(ShowCommand::Hide); }
  };
  auto sent = makeTopLevel(*app_, "F", "Fader");
  auto posted = makeTopLevel(*app_, "F", "Fader");
  // send() delivers the message before it returns, so the window is gone on the next line. post()
  // only queues it, and the window below lives until the loop runs.
  sent->send(kWmClose);
  EXPECT_FALSE(sent->exists());
  ASSERT_TRUE(posted->post(kWmClose));
  EXPECT_TRUE(posted->exists());
  app_->runFor(1);
  EXPECT_FALSE(posted->exists());

  HidingWindow frame(*app_);
  CreateParams p;
  p.className = "Frame";
  p.title = "Quorvane";
  p.rect = Rect{0, 0, 100, 100};
  p.style = kWsVisible;
  frame.create(p);
  // The user's close box arrives as WM_CLOSE too.
  frame.widget()->close();
  EXPECT_TRUE(frame.exists());
  EXPECT_FALSE(frame.visible());
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
  auto owner = makeTopLevel(*app_, "Owner", "o");
  Window owned(*app_);
  CreateParams p;
  p.className = "Owned";
  // Linked by the owner's handle and not as a parent, so this stays a top-level window with a
  // visibility of its own.
  p.owner = owner->handle();
  p.rect = Rect{0, 0, 10, 10};
  ASSERT_TRUE(owned.create(p));
  EXPECT_EQ(owned.owner(), owner->handle());
  // An owned window shows while its owner is hidden (a notice over a frame in the tray).
  owned.show(ShowCommand::NoActivate);
  EXPECT_TRUE(owned.visible());
  EXPECT_TRUE(owned.widget()->isVisible());
  owner->show(ShowCommand::Normal);
  owner->show(ShowCommand::Hide);
  // Hiding the owner leaves the owned window on screen, unlike a child; only destroying the owner
  // removes it.
  EXPECT_TRUE(owned.widget()->isVisible());
  owner->destroy();
  EXPECT_FALSE(owned.exists());
}

// What a hover-tracking button needs: mouse messages at client points, the capture and
// its loss, focus and enable changes.
class TrackingWindow : public Window {
 public:
  using Window::Window;
  // Shared log for the mouse, capture and enable calls, so the test can check their order as well.
  std::vector<std::string> events;

 protected:
  bool onMouse(uint32_t message, Point p) override {
    events.push_back("mouse " + std::to_string(message) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return message == kWmLButtonDown;  // consume presses only
  }
  void onCaptureLost() override { events.push_back("capture lost"); }
  void onEnableChanged(bool on) override { events.push_back(on ? "enabled" : "disabled"); }
};

TEST_F(WindowTest, MouseCaptureAndEnableReachTheWindow) {
  auto top = makeTopLevel(*app_, "Top", "t");
  TrackingWindow a(*app_);
  TrackingWindow b(*app_);
  // Both buttons cover the same area. That does no harm, because the events below are sent
  // straight to a's widget and not found by position.
  for (TrackingWindow* w : {&a, &b}) {
    CreateParams p;
    p.className = "Button";
    p.parent = top.get();
    p.rect = Rect{0, 0, 40, 20};
    p.style = kWsChild | kWsVisible;
    ASSERT_TRUE(w->create(p));
  }
  top->show(ShowCommand::Normal);
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 6), QPointF(5, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine.
  QApplication::sendEvent(a.widget(), &move);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 8), QPointF(7, 8), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(a.widget(), &press);
  a.setCapture();
  EXPECT_TRUE(a.hasCapture());
  b.setCapture();  // the capture moves: a loses it
  EXPECT_FALSE(a.hasCapture());
  // Releasing the capture also counts as losing it: b notes "capture lost" although no other
  // window took it. The application then reports 0 for no capture.
  b.releaseCapture();
  EXPECT_EQ(app_->capture(), 0u);
  a.enable(false);
  a.enable(false);  // no change: no call
  a.enable(true);
  EXPECT_EQ(a.events, (std::vector<std::string>{"mouse 512 5,6", "mouse 513 7,8", "capture lost", "disabled",
                                                 "enabled"}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"capture lost"}));
}

TEST_F(WindowTest, ScreenMetricsComeFromTheDesktop) {
  EXPECT_EQ(app_->screenRect(), (Rect{0, 0, 1024, 768}));
  // The work area is 768 - 738 = 30 pixels shorter than the screen, taken from the bottom.
  EXPECT_EQ(app_->workArea(), (Rect{0, 0, 1024, 738}));
}

TEST_F(WindowTest, TopLevelShowAndHideAreTraced) {
  // The line break in the title must appear in the trace as a backslash and an n, so that each
  // event stays on one line.
  auto w = makeTopLevel(*app_, "QRV3 Popup Class", "Notice\nline two");
  Window child(*app_);
  CreateParams p;
  p.className = "Child";
  p.parent = w.get();
  p.style = kWsChild | kWsVisible;
  // The child becomes visible and hidden along with its parent but writes no lines; the trace
  // covers top-level windows.
  child.create(p);
  w->show(ShowCommand::NoActivate);
  w->show(ShowCommand::ShowNa);  // no change: no line
  w->show(ShowCommand::Hide);
  w->show(ShowCommand::Normal);
  // Destroying a visible window is traced as a hide, which gives the fourth line.
  w->destroy();
  EXPECT_EQ(traced("window"), (std::vector<std::string>{
                                  "window: show QRV3 Popup Class \"Notice\\nline two\"",
                                  "window: hide QRV3 Popup Class \"Notice\\nline two\"",
                                  "window: show QRV3 Popup Class \"Notice\\nline two\"",
                                  "window: hide QRV3 Popup Class \"Notice\\nline two\"",
                              }));
}

}  // namespace
}  // namespace qrv::framework::testing
