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
  // Moves the clock by 12345 ms, which the next stamp shows as 12.345 seconds, right-aligned to
  // twelve columns like the 0.000 before it.
  clock.runFor(12345);
  trace.add("tray", "icon 173");
  const std::vector<std::string> expected = {
      "       0.000 msgbox: Quorvane (3.0107.0216.01): line one\\nline two\\\\end\\ttab",
      "      12.345 tray: icon 173"};
  EXPECT_EQ(trace.lines(), expected);
  EXPECT_EQ(printed, expected);
  // A channel's lines come back without the time stamp.
  EXPECT_EQ(trace.channel("tray"), std::vector<std::string>{"tray: icon 173"});
}

// A trace that keeps only its last lines still hands every line to its sink; one that
// keeps none (the runner's) only prints.
TEST(Trace, KeepsOnlyItsLastLinesAndPassesEveryLineOn) {
  VirtualClock clock;
  for (const size_t keep : {size_t{0}, size_t{2}}) {
    Trace trace(clock, keep);
    std::vector<std::string> printed;
    trace.setSink([&](const std::string& line) { printed.push_back(line); });
    for (const char* text : {"one", "two", "three"}) trace.add("tray", text);
    EXPECT_EQ(printed.size(), 3u) << keep;
    const std::vector<std::string> lastTwo = {"tray: two", "tray: three"};
    EXPECT_EQ(trace.channel("tray"), keep == 0 ? std::vector<std::string>{} : lastTwo) << keep;
    EXPECT_EQ(trace.lines().size(), keep) << keep;
  }
}

TEST(Trace, ControlBytesAreWrittenAsHexAndOtherBytesPassAsTheyAre) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The entry with an embedded NUL gives its length, since the literal alone would end at the NUL.
  const Case cases[] = {
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x08\x0b\x0c\x1f", "\\x01\\x08\\x0b\\x0c\\x1f"},
      {"del\x7f", "del\\x7f"},
      {"\r\n\t\\", "\\r\\n\\t\\\\"},
      {" ~\"'", " ~\"'"},
      {"caf\xc3\xa9 \xed\x95\x9c \x80\xff", "caf\xc3\xa9 \xed\x95\x9c \x80\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace::escape(c.in), c.out) << "case " << (&c - cases);

  // Shows that add() escapes by itself, so callers pass raw text.
  VirtualClock clock;
  Trace trace(clock);
  trace.add("window", "title \x1b[31mred\x1b[0m");
  EXPECT_EQ(trace.channel("window"), std::vector<std::string>{"window: title \\x1b[31mred\\x1b[0m"});
}

}  // namespace
}  // namespace qrv::platform
