/*
 * Checks that the work area is the screen less the strip a taskbar takes from one edge. A desktop
 * with fixed rectangles stands in for a real display, and the inherited workArea() is run on them.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>

namespace qrv::platform {
namespace {

class FixedDesktop : public Desktop {
 public:
  FixedDesktop(Rect screen, Rect bar) : screen_(screen), bar_(bar) {}
  Rect screenRect() override { return screen_; }
  Rect taskbarRect() override { return bar_; }
  bool screenSaverRunning() override { return false; }

 private:
  Rect screen_, bar_;
};

TEST(Desktop, WorkAreaLeavesOutTheTaskbarOnEachEdge) {
  const Rect screen{0, 0, 1024, 768};
  // Rectangles are left, top, right, bottom. The overhanging bar passes the screen by 2 on three
  // sides, yet only its top edge at 736 shortens the work area.
  struct Case {
    const char* edge;
    Rect bar;
    Rect work;
  } cases[] = {
      {"bottom", {0, 738, 1024, 768}, {0, 0, 1024, 738}},
      {"top", {0, 0, 1024, 30}, {0, 30, 1024, 768}},
      {"left", {0, 0, 60, 768}, {60, 0, 1024, 768}},
      {"right", {964, 0, 1024, 768}, {0, 0, 964, 768}},
      {"none", {0, 0, 0, 0}, {0, 0, 1024, 768}},
      {"bottom, overhanging like a real taskbar", {-2, 736, 1026, 770}, {0, 0, 1024, 736}},
  };
  for (const auto& c : cases) {
    FixedDesktop d(screen, c.bar);
    EXPECT_EQ(d.workArea(), c.work) << c.edge;
  }
}

}  // namespace
}  // namespace qrv::platform
