// Running a system command: the trace of its argument vector and outcome, a command the
// system does not have, and a cancel event that comes first.

#include "netconfig/command_runner.h"

#include "tests/sim/sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

// Quotes and backslashes inside an argument are escaped, so the borders between arguments stay
// readable. Without that, the single argument a","b would look like two. An empty argument shows
// as "" and an empty vector as [].
TEST(CommandRunnerTest, TheTraceShowsEachArgumentAsOne) {
  struct Case {
    std::vector<std::string> argv;
    std::string text;
  } cases[] = {
      {{"ipconfig", "/release", "Local Area Connection"}, R"(["ipconfig","/release","Local Area Connection"])"},
      {{"netsh", "a \"b\" c", "C:\\dir\\", ""}, R"(["netsh","a \"b\" c","C:\\dir\\",""])"},
      {{"x", "a\",\"b"}, R"(["x","a\",\"b"])"},
      {{}, "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(argvText(c.argv), c.text);
}

// A refused command counts as ended and reports its failure through exit code 1. A program that is
// not found and a cancelled one have no exit code of their own, so the result keeps kStillActive
// there.
TEST(CommandRunnerTest, OutcomesAreTracedWithTheirTimeOnTheClock) {
  using Outcome = CommandRunner::Outcome;
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool cancelAtStart;
    Outcome outcome;
    uint32_t exitCode;
    std::vector<std::string> lines;  ///< ours and, between them, the notebook's
  } cases[] = {
      {"a command that ends", {"ipconfig", "/release", "Local Area Connection"}, false, Outcome::ended, 0,
       {R"(command: run ["ipconfig","/release","Local Area Connection"])", R"(command: ipconfig /release "Local Area Connection")",
        R"(command: ipconfig /release "Local Area Connection" -> exit 0)", "command: exit 0 after 800 ms"}},
      {"a refused command still ends", {"netsh", "interface", "ip", "set", "address", "Nowhere", "source=dhcp"}, false,
       Outcome::ended, 1,
       {R"(command: run ["netsh","interface","ip","set","address","Nowhere","source=dhcp"])",
        "command: netsh interface ip set address Nowhere source=dhcp",
        R"(command: netsh interface ip set address Nowhere source=dhcp -> exit 1 (no interface named "Nowhere"))",
        "command: exit 1 after 1200 ms"}},
      {"a program the system does not have", {"format", "c:"}, false, Outcome::notStarted, platform::kStillActive,
       {R"(command: run ["format","c:"])", "command: format c: -> not found", "command: not started: error 2"}},
      {"the cancel event comes first", {"ipconfig", "/release", "Local Area Connection"}, true, Outcome::cancelled,
       platform::kStillActive,
       {R"(command: run ["ipconfig","/release","Local Area Connection"])", R"(command: ipconfig /release "Local Area Connection")",
        "command: terminated after 0 ms (cancelled)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::test::Notebook book(sim::test::kBaseScenario);
    // The clock is moved off zero first. The 800 ms and 1200 ms in the expected lines are
    // therefore times since the start of the command and not readings of the clock.
    book.run(3000);
    CommandRunner runner(CommandRunner::Ports{book.nb().commands(), book.clock, book.trace});
    // In the last case the event is already set when the command starts, so the wait ends at once
    // and the trace says 0 ms.
    platform::Event cancel(book.clock, false, c.cancelAtStart);
    const CommandRunner::Result r = runner.run(c.argv, &cancel);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // The runner and the simulated notebook write to the same channel, so the comparison also
    // fixes the order: the runner's "run" line comes before the notebook sees the command, and its
    // outcome line comes last.
    EXPECT_EQ(book.trace.channel("command"), c.lines);
  }
}

}  // namespace
}  // namespace qrv::netconfig
