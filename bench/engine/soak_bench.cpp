// The soak day's cost: the whole program on the virtual clock through scenarios/soak_day.toml
// (24 virtual hours of churn), as the soak test runs it. Reports the real time of the day,
// the process's resident memory after the first virtual hour and at the end, its peak,
// the trace's own size (every line is kept in memory, so it grows by design), and the
// threads alive on the clock at both points.
//
//   build/bin/soak_bench

#include "app/program_ports.h"
#include "app/qrv3_app.h"
#include "framework/application.h"
#include "framework/resources.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"
#include "ui/program_resources.h"

#include <QApplication>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace qrv;

// A file that cannot be opened yields an empty string and no error, so the caller sees the failure
// only through what it does with the text.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

// Exit code 1 means the set-up failed. The figures are printed without being judged, so 0 says
// nothing about whether they are good.
int main() {
  constexpr uint64_t kHourMs = 3600000;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to the argument count and array, so they are locals that live as
  // long as it does.
  int qtArgc = 1;
  char name[] = "soak_bench";
  char* qtArgv[] = {name, nullptr};
  QApplication qt(qtArgc, qtArgv);

  std::string pattern = (std::filesystem::temp_directory_path() / "qrv-soak-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  std::string error;
  sim::Scenario scenario;
  if (!sim::ScenarioParser::parse(readFile(QRV_SCENARIO_DIR "/soak_day.toml"), "soak_day.toml", scenario, error)) {
    std::fprintf(stderr, "soak_bench: %s\n", error.c_str());
    return 1;
  }
  {
    platform::VirtualClock clock{platform::VirtualClock::Options{0x10000, true, "ui"}};
    platform::Trace trace(clock);
    std::unique_ptr<platform::Registry> registry;
    if (platform::Registry::open(dir, registry) != platform::ERROR_SUCCESS) return 1;
    platform::HandleTable handles;
    auto notebook = std::make_unique<sim::SimulatedNotebook>(scenario, clock, *registry, handles, trace);
    framework::ResourceTable resources;
    if (!ui::loadProgramResources(resources, &error)) return 1;
    framework::ApplicationOptions o;
    o.clock = &clock;
    o.trace = &trace;
    o.desktop = &notebook->desktop();
    o.resources = &resources;
    framework::Application app(o);
    app::ProgramPorts ports{clock, trace, *registry, handles, notebook->machineFacts(), notebook->deviceFiles(),
                            notebook->serviceManager(), notebook->sessions(), notebook->displayDevices(),
                            notebook->ipHelper(), notebook->bindingOrder(), notebook->commands(),
                            notebook->spooler(), dir, "quorvane", dir};
    // The timing takes in the program's construction, start-up and tear-down, but not the parsing
    // of the scenario or the building of the notebook.
    const auto began = std::chrono::steady_clock::now();
    auto program = std::make_unique<app::CQRV3App>(app, ports);
    if (program->InitInstance() != app::StartResult::running) return 1;
    // Started only once the program is running, so the scenario's events meet a program that is
    // already up.
    notebook->startTimeline();
    app.runFor(kHourMs);
    const long rssHour = residentKiB();
    const size_t traceHour = traceBytes(trace);
    const size_t threadsHour = liveThreads(clock);
    // 23 hours and one minute are 82860000 ms; with the first hour that makes 86460000 ms, one
    // minute past the full day.
    app.runFor(23 * kHourMs + 60000);
    // The closing figures are taken while the program is still alive, as the first ones were;
    // after the reset they would no longer be comparable.
    const long rssEnd = residentKiB();
    const size_t traceEnd = traceBytes(trace);
    const size_t threadsEnd = liveThreads(clock);
    program.reset();
    const double realS = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("soak day (24 virtual hours + 1 minute): %.2f s real time, %zu trace lines\n", realS,
                trace.lines().size());
    // Growth is relative to the first hour: 50000 KiB rising to 51000 KiB prints +2.0 %. On Linux
    // ru_maxrss is already in KiB, so it needs no conversion.
    std::printf("resident memory: %ld KiB after the first hour, %ld KiB at the end (%+.1f %%), peak %ld KiB\n",
                rssHour, rssEnd, 100.0 * static_cast<double>(rssEnd - rssHour) / static_cast<double>(rssHour),
                usage.ru_maxrss);
    std::printf("trace text kept in memory: %zu KiB after the first hour, %zu KiB at the end\n", traceHour / 1024,
                traceEnd / 1024);
    // If resident memory grew by 3000 KiB and the trace by 2048000 bytes, which is 2000 KiB, this
    // prints +1000. The unsigned subtraction relies on the trace never shrinking.
    std::printf("resident memory growth without the trace's text: %+ld KiB\n",
                (rssEnd - rssHour) - static_cast<long>((traceEnd - traceHour) / 1024));
    std::printf("threads alive on the clock: %zu after the first hour, %zu at the end\n", threadsHour, threadsEnd);
  }
  // With an error code passed in, a failed removal does not throw, and the exit code stays 0.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
