// A GUI run on a real display (scripts/test.sh starts Xvfb and exports DISPLAY): the demo
// form in a frame on the X server, pictured through the runner's screenshot path. Skipped
// without a display. Time is virtual; nothing waits on the wall clock.

#include "framework_fixture.h"

#include "framework/form.h"
#include "framework/frame_window.h"
#include "framework/runner.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <set>

namespace qrv::framework::testing {
namespace {

class GuiTest : public FrameworkTest {
 protected:
  GuiTest() : FrameworkTest(1042) {}
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    FrameworkTest::SetUp();
  }
};

TEST_F(GuiTest, DemoFormShowsOnTheDisplayAndIsPictured) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  FrameWindow frame(*app_);
  CreateParams p;
  p.className = "QuorvaneFrame";
  p.title = "Quorvane";
  p.rect = Rect{40, 40, 640, 540};
  ASSERT_TRUE(frame.createFrame(p));
  frame.setMenu(Menu::load(resources_, 910, 1042));
  FormView view(*app_, 901);
  ASSERT_TRUE(view.createView(frame, 0xE900, "QRV3View"));
  frame.setActiveView(&view);
  frame.recalcLayout();
  frame.show(ShowCommand::Normal);
  app_->runFor(100);
  EXPECT_TRUE(frame.widget()->isVisible());
  EXPECT_TRUE(frame.widget()->windowHandle() != nullptr);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  RunnerOptions options;
  options.screenshotsDir = dir.path().toStdString();
  Runner runner(options);
  runner.attach(app_.get());
  const std::vector<std::string> files = runner.takeScreenshots("demo form");
  ASSERT_EQ(files.size(), 1u);
  const QImage shot(QString::fromStdString(files[0]));
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.width(), frame.rect().width());
  // Text, frames and the picture leave many colours; an empty window leaves one or two.
  std::set<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20u);
  EXPECT_EQ(traced("runner").size(), 1u);
}

// A modal dialog owned by a shown frame: the frame is disabled for the dialog's life, the
// dialog itself must stay enabled and take the user's button click or key. Each way of
// ending it is tried on the real display; a fallback timer ends a dialog that ignored its
// input, so a fault fails the case instead of hanging the run.
enum class Ending { CancelButton, OkButton, Escape, Enter };
struct EndingCase {
  Ending how;
  int expected;
  const char* name;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class ModalDialogGuiTest : public GuiTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ModalDialogGuiTest, OwnedDialogStaysEnabledAndEndsByTheUsersInput) {
  FrameWindow frame(*app_);
  CreateParams p;
  p.className = "QuorvaneFrame";
  p.title = "Quorvane";
  p.rect = Rect{40, 40, 640, 540};
  ASSERT_TRUE(frame.createFrame(p));
  frame.show(ShowCommand::Normal);
  app_->runFor(50);

  Dialog dialog(*app_, 903);
  constexpr int kIgnored = 99;
  bool frameDisabled = false;
  bool dialogEnabled = false;
  bool dialogWidgetEnabled = false;
  QTimer::singleShot(0, [&] {
    frameDisabled = !frame.enabled() && !frame.widget()->isEnabled();
    dialogEnabled = dialog.enabled();
    dialogWidgetEnabled = dialog.widget()->isEnabled() && dialog.widget()->isWindow();
    switch (GetParam().how) {
      case Ending::CancelButton:
        QTest::mouseClick(dialog.control(kIdCancel)->widget(), Qt::LeftButton);
        break;
      case Ending::OkButton:
        QTest::mouseClick(dialog.control(kIdOk)->widget(), Qt::LeftButton);
        break;
      case Ending::Escape:
        QTest::keyClick(dialog.widget(), Qt::Key_Escape);
        break;
      case Ending::Enter:
        QTest::keyClick(dialog.widget(), Qt::Key_Return);
        break;
    }
  });
  auto fallback = makeTopLevel(*app_, "Fallback", "fallback");
  fallback->setHandler(kWmTimer, [&](WParam, LParam) {
    if (dialog.exists()) dialog.endDialog(kIgnored);
    return LResult{0};
  });
  fallback->setTimer(1, 2000);

  EXPECT_EQ(dialog.runModal(&frame), GetParam().expected);
  EXPECT_TRUE(frameDisabled);
  EXPECT_TRUE(dialogEnabled);
  EXPECT_TRUE(dialogWidgetEnabled);
  EXPECT_TRUE(frame.enabled());
  EXPECT_FALSE(dialog.exists());
}

INSTANTIATE_TEST_SUITE_P(Endings, ModalDialogGuiTest,
                         ::testing::Values(EndingCase{Ending::CancelButton, kIdCancel, "CancelButton"},
                                           EndingCase{Ending::OkButton, kIdOk, "OkButton"},
                                           EndingCase{Ending::Escape, kIdCancel, "Escape"},
                                           EndingCase{Ending::Enter, kIdOk, "Enter"}),
                         [](const ::testing::TestParamInfo<EndingCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qrv::framework::testing
