#include "platform/trace.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

namespace qrv::platform {
namespace {

TEST(Trace, LinesAreStampedWithClockTimeAndOneLineEach) {
  VirtualClock clock;
  Trace trace(clock);
  std::vector<std::string> printed;
  trace.setSink([&](const std::string& line) { printed.push_back(line); });
  trace.add("msgbox", "Quorvane (3.0107.0216.01): line one\nline two\\end\ttab");
  clock.runFor(12345);
  trace.add("tray", "icon 173");
  const std::vector<std::string> expected = {
      "       0.000 msgbox: Quorvane (3.0107.0216.01): line one\\nline two\\\\end\\ttab",
      "      12.345 tray: icon 173"};
  EXPECT_EQ(trace.lines(), expected);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(trace.channel("tray"), std::vector<std::string>{"tray: icon 173"});
}

}  // namespace
}  // namespace qrv::platform
