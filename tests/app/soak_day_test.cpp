// The soak day (scenarios/soak_day.toml): 24 virtual hours of churn on the built-in
// notebook, run in the whole program on the virtual clock. The run ends without a
// deadlock; every change of the notebook the program must react to got its reaction;
// the trace stays readable (the monitor's wake-ups as one summary line a minute, hours of
// about the same length); and the program's threads do not pile up.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qrv::app::testing {
namespace {

constexpr uint64_t kHourMs = 3600000;

std::string soakScenario() {
  std::ifstream in(QRV_SCENARIO_DIR "/soak_day.toml");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t countOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

size_t threadCount(platform::Clock& clock) {
  const std::string names = clock.describeThreads();
  return static_cast<size_t>(std::count(names.begin(), names.end(), '\n'));
}

TEST_F(StartupTest, TheSoakDayRunsToItsEndWithEveryChangeHandled) {
  const std::string scenario = soakScenario();
  ASSERT_FALSE(scenario.empty());
  ASSERT_EQ(start(scenario), StartResult::running);
  std::vector<size_t> linesPerHour;
  size_t threadsAfterFirstHour = 0;
  for (int hour = 0; hour < 24; ++hour) {
    const size_t before = trace_.lines().size();
    runFor(kHourMs);
    linesPerHour.push_back(trace_.lines().size() - before);
    if (hour == 0) threadsAfterFirstHour = threadCount(clock_);
  }
  runFor(60000);
  const std::vector<std::string> all = trace_.lines();
  ASSERT_EQ(countOf(all, " timeline: "), 342u) << "the notebook's day ran to its end";

  // Every change that reaches the program got its reaction.
  struct Reaction {
    const char* what;
    const char* line;
    size_t count;
  };
  const Reaction reactions[] = {
      {"lock", "driver: closed (session locked)", 24},
      {"unlock", "driver: reopened", 24},
      {"resume, in its three forms", "monitor: resume (event ", 24},
      {"cable out (unplugged, suspended)", "warning requested for adapter 1: \"Cable is plugged out\"", 48},
      // The other client only ever joins the active profile's network, and the program's
      // own applies (a next candidate after a failure among them) are no other client.
      {"no take-over", "another client moved adapter", 0},
  };
  for (const Reaction& r : reactions) EXPECT_EQ(countOf(all, r.line), r.count) << r.what;
  // Cable in (plugged, back after a resume, the adapter back): probed, or found in place.
  EXPECT_EQ(countOf(all, "probe: adapter 1: probe started") + countOf(all, "probe: adapter 1: already on"), 72u);
  // Binding changes: the wired adapter leaving and coming back, and each unlock's reopen.
  size_t bindingWakes = 0;
  size_t summaries = 0;
  uint32_t mostPolls = 0;
  for (const std::string& l : traced("monitor.wake")) {
    ++summaries;
    bindingWakes += std::stoul(l.substr(l.find("binding ") + 8));
    mostPolls = std::max<uint32_t>(mostPolls, static_cast<uint32_t>(std::stoul(l.substr(l.find("poll ") + 5))));
  }
  EXPECT_EQ(bindingWakes, 72u);

  // Readable: a summary a minute (none while the session is locked), never a line per
  // poll; no hour floods the trace, and the day's last four hours (the pattern repeats
  // every four) are no longer than four hours early in the day once the other client
  // first came (hours 6 to 9).
  EXPECT_GE(summaries, 24u * 55);
  EXPECT_LE(summaries, 24u * 60 + 1);
  EXPECT_LE(mostPolls, 41u);
  std::string hours;
  for (size_t n : linesPerHour) hours += std::to_string(n) + " ";
  // An hour of this day is a few hundred lines; retries that change nothing are one line
  // a minute, not two per attempt.
  EXPECT_LE(*std::max_element(linesPerHour.begin(), linesPerHour.end()), 600u) << hours;
  size_t early = 0;
  size_t late = 0;
  for (int i = 0; i < 4; ++i) {
    early += linesPerHour[static_cast<size_t>(5 + i)];
    late += linesPerHour[static_cast<size_t>(20 + i)];
  }
  EXPECT_LE(late * 2, early * 3) << hours;

  // Nothing piles up: the threads alive at the end are those of the first hour's end.
  EXPECT_EQ(threadCount(clock_), threadsAfterFirstHour) << clock_.describeThreads();
  EXPECT_EQ(program_->view()->engine().adapters().count(), 2u);
}

}  // namespace
}  // namespace qrv::app::testing
