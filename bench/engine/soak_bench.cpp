// The soak day's cost: the whole program on the virtual clock through scenarios/soak_day.toml
// (24 virtual hours of churn), as the soak test runs it. Reports the real time of the day,
// the process's resident memory after the first virtual hour and at the end, its peak,
// the trace's own size (every line is kept in memory, so it grows by design), and the
// threads alive on the clock at both points.
//
//   build/bin/soak_bench

#include "bench/engine/whole_program.h"
#include "platform/trace.h"
#include "platform/virtual_clock.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace qrv;

/// Resident memory in KiB.
long residentKiB() {
  // The first two fields of statm are the total and the resident size, both in pages. With
  // 4096-byte pages the factor is 4, so 25000 resident pages give 100000 KiB.
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Counts line ends, so the figure holds only as long as the clock's description has exactly one
// line break per thread.
size_t liveThreads(platform::Clock& clock) {
  const std::string names = clock.describeThreads();
  return static_cast<size_t>(std::count(names.begin(), names.end(), '\n'));
}

// Adds up the characters alone; the string objects and their spare capacity are left out, so the
// real memory use of the trace is somewhat higher.
size_t traceBytes(const platform::Trace& trace) {
  size_t n = 0;
  for (const std::string& l : trace.lines()) n += l.size();
  return n;
}

}  // namespace

int main() {
  constexpr uint64_t kHourMs = 3600000;
  bench::OffscreenQt qt("soak_bench");
  platform::VirtualClock clock{platform::VirtualClock::Options{0x10000, true, "ui"}};
  bench::WholeProgram program("soak_bench", clock, framework::LoopKind::Clock);
  if (!program.buildNotebook("soak_day.toml") || !program.prepareProgram()) return 1;
  framework::Application& app = program.app();
  const platform::Trace& trace = program.trace();
  const auto began = std::chrono::steady_clock::now();
  if (!program.start()) return 1;
  program.notebook().startTimeline();
  app.runFor(kHourMs);
  const long rssHour = residentKiB();
  const size_t traceHour = traceBytes(trace);
  const size_t threadsHour = liveThreads(clock);
  app.runFor(23 * kHourMs + 60000);
  const long rssEnd = residentKiB();
  const size_t traceEnd = traceBytes(trace);
  const size_t threadsEnd = liveThreads(clock);
  program.stop();
  const double realS = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("soak day (24 virtual hours + 1 minute): %.2f s real time, %zu trace lines\n", realS,
              trace.lines().size());
  std::printf("resident memory: %ld KiB after the first hour, %ld KiB at the end (%+.1f %%), peak %ld KiB\n",
              rssHour, rssEnd, 100.0 * static_cast<double>(rssEnd - rssHour) / static_cast<double>(rssHour),
              usage.ru_maxrss);
  std::printf("trace text kept in memory: %zu KiB after the first hour, %zu KiB at the end\n", traceHour / 1024,
              traceEnd / 1024);
  std::printf("resident memory growth without the trace's text: %+ld KiB\n",
              (rssEnd - rssHour) - static_cast<long>((traceEnd - traceHour) / 1024));
  std::printf("threads alive on the clock: %zu after the first hour, %zu at the end\n", threadsHour, threadsEnd);
  return 0;
}
