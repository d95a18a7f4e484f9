#pragma once
// A small world for the framework's tests: one QApplication for the process (Qt's
// offscreen platform), and per test a virtual clock with this thread as the
// user-interface thread, a trace, a fixed desktop, the demo resources and an Application.

#include "framework/application.h"
#include "framework/demo/demo_resources.h"
#include "framework/resources.h"
#include "framework/window.h"
#include "platform/trace.h"
#include "platform/virtual_clock.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qrv::framework::testing {

/// A 1024 x 768 screen with a 30-pixel taskbar along the bottom.
class FixedDesktop final : public platform::Desktop {
 public:
  Rect screenRect() override { return Rect{0, 0, 1024, 768}; }
  Rect taskbarRect() override { return Rect{0, 738, 1024, 768}; }
  bool screenSaverRunning() override { return false; }
};

/// The process's QApplication, made on first use.
inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "framework_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class FrameworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtApp(); }

  explicit FrameworkTest(uint16_t language = 1033, bool useTray = false) {
    std::string error;
    loaded_ = loadDemoResources(resources_, &error);
    loadError_ = error;
    ApplicationOptions o;
    o.clock = &clock_;
    o.trace = &trace_;
    o.desktop = &desktop_;
    o.resources = &resources_;
    o.language = language;
    o.useSystemTray = useTray;
    app_ = std::make_unique<Application>(o);
  }

  void SetUp() override { ASSERT_TRUE(loaded_) << loadError_; }

  /// Trace lines of one channel without time stamps.
  std::vector<std::string> traced(const char* channel) const { return trace_.channel(channel); }

  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  FixedDesktop desktop_;
  ResourceTable resources_;
  bool loaded_ = false;
  std::string loadError_;
  std::unique_ptr<Application> app_;
};

/// A top-level window of a class and title, made at once.
inline std::unique_ptr<Window> makeTopLevel(Application& app, const std::string& cls, const std::string& title,
                                            Rect rect = Rect{10, 10, 210, 110}) {
  auto w = std::make_unique<Window>(app);
  CreateParams p;
  p.className = cls;
  p.title = title;
  p.rect = rect;
  w->create(p);
  return w;
}

}  // namespace qrv::framework::testing
