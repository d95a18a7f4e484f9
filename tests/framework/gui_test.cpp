// A GUI run on a real display (scripts/test.sh starts Xvfb and exports DISPLAY): the demo
// form in a frame on the X server, pictured through the runner's screenshot path. Skipped
// without a display. Time is virtual; nothing waits on the wall clock.

#include "framework_fixture.h"

#include "framework/frame_window.h"
#include "framework/runner.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace qrv::framework::testing
