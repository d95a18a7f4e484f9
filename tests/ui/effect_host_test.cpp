// The About box's effect host: what it refuses, and a real run of the effect library in a
// window on the display (scripts/test.sh's Xvfb), stopped and released. The library runs
// on real time: the test waits on the host's end signal, it never sleeps.

#include "ui/effect_host.h"

#include "tests/framework/framework_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

namespace qrv::ui {
namespace {

TEST(EffectHost, RefusesWithoutANativeWindowOrALibrary) {
  EffectHost noWindow(QRV_BIN_DIR);
  EXPECT_FALSE(noWindow.start(0, 13, 65, 0, 1));
  EXPECT_EQ(noWindow.lastEvent(), "not started: no native window");
  EXPECT_FALSE(noWindow.loaded());
  EXPECT_FALSE(noWindow.running());
  EXPECT_TRUE(noWindow.waitEnded(0));

  // Nothing beside a program folder that does not exist, and nothing on the system's
  // search path by that name.
  EffectHost noLibrary("/nonexistent-program-dir");
  EXPECT_FALSE(noLibrary.start(0x1234, 13, 65, 0, 1));
  EXPECT_EQ(noLibrary.lastEvent().rfind("not loaded: ", 0), 0u) << noLibrary.lastEvent();
  EXPECT_FALSE(noLibrary.loaded());
}

class EffectHostGuiTest : public framework::testing::FrameworkTest {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    FrameworkTest::SetUp();
  }
};

TEST_F(EffectHostGuiTest, RunsInTheWindowThenStopsAndLetsTheLibraryGo) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  auto box = framework::testing::makeTopLevel(*app_, "AboutLike", "About", framework::Rect{20, 20, 380, 330});
  box->show(framework::ShowCommand::Normal);
  app_->runFor(50);
  const unsigned long native = box->nativeWindowId();
  ASSERT_NE(native, 0u);

  EffectHost host(QRV_BIN_DIR);
  ASSERT_TRUE(host.start(native, 13, 65, 0, 1)) << host.lastEvent();
  EXPECT_TRUE(host.loaded());
  // A second start while the first runs is refused and changes nothing.
  EXPECT_FALSE(host.start(native, 13, 65, 0, 1));
  EXPECT_TRUE(host.loaded());

  host.stop();
  ASSERT_TRUE(host.waitEnded(10000)) << "the effect thread did not come back from StartGFX";
  EXPECT_FALSE(host.running());
  host.release();
  EXPECT_EQ(host.lastEvent(), "released");
  EXPECT_FALSE(host.loaded());
}

}  // namespace
}  // namespace qrv::ui
