// What the program costs while nothing happens: the whole program (start-up as the runner
// does it) on the real clock against the built-in notebook, its timeline left unstarted,
// settled for a while and then watched for a window of real time. For every thread of
// the process it reads the kernel's count of voluntary context switches (each one a
// block, so one wake-up) and its time on a processor (schedstat), at both ends of the
// window. The program's threads are the user-interface thread (this one) and every
// thread that appeared once the notebook was built; the notebook's own threads (made
// with it, before the program) are reported apart, as they stand in for the machine.
//
//   build/bin/idle_cost_bench [SETTLE_SECONDS [WINDOW_SECONDS]]   # defaults 20 and 60
//
// Prints one line per thread and the totals; the project's goal for the program is at
// most 0.7 wake-ups per second in all and at most 0.1 % of one core.

#include "bench/engine/whole_program.h"
#include "framework/application.h"
#include "platform/real_clock.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using namespace qrv;
using bench::readFile;

struct ThreadFigures {
  std::string name;
  uint64_t wakeups = 0;  // voluntary context switches
  uint64_t cpuNs = 0;
};

/// Every thread of this process by id.
std::map<int, ThreadFigures> threadFigures() {
  std::map<int, ThreadFigures> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return out;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int tid = std::atoi(e->d_name);
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    ThreadFigures f;
    f.name = readFile(base + "/comm");
    if (!f.name.empty() && f.name.back() == '\n') f.name.pop_back();
    const std::string status = readFile(base + "/status");
    const size_t at = status.find("voluntary_ctxt_switches:");
    if (at != std::string::npos && (at == 0 || status[at - 1] == '\n')) {
      f.wakeups = std::strtoull(status.c_str() + at + 24, nullptr, 10);
    }
    f.cpuNs = std::strtoull(readFile(base + "/schedstat").c_str(), nullptr, 10);
    out[tid] = f;
  }
  ::closedir(dir);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double settleS = argc > 1 ? std::atof(argv[1]) : 20.0;
  const double windowS = argc > 2 ? std::atof(argv[2]) : 60.0;
  bench::OffscreenQt qt("idle_cost_bench");
  platform::RealClock clock;
  platform::Clock::ThreadScope ui(clock, "ui");
  bench::WholeProgram program("idle_cost_bench", clock, framework::LoopKind::Qt);
  if (!program.buildNotebook("default.toml")) return 1;
  std::set<int> machineThreads;
  for (const auto& [tid, f] : threadFigures()) {
    if (tid != ::gettid()) machineThreads.insert(tid);
  }
  if (!program.prepareProgram() || !program.start()) return 1;
  framework::Application& app = program.app();
  app.runFor(static_cast<uint64_t>(settleS * 1000));

  const auto before = threadFigures();
  app.runFor(static_cast<uint64_t>(windowS * 1000));
  const auto after = threadFigures();

  std::printf("idle cost over %.0f s (after %.0f s settling), default notebook, real clock\n", windowS, settleS);
  std::printf("%-8s %-16s %-9s %10s %10s %9s\n", "tid", "thread", "part", "wakeups/s", "cpu ms", "cpu %");
  double programWakes = 0, programCpuMs = 0, machineWakes = 0, machineCpuMs = 0;
  for (const auto& [tid, a] : after) {
    const auto b = before.find(tid);
    const ThreadFigures start = b != before.end() ? b->second : ThreadFigures{};
    const double wakes = static_cast<double>(a.wakeups - start.wakeups) / windowS;
    const double cpuMs = static_cast<double>(a.cpuNs - start.cpuNs) / 1e6;
    const bool machine = machineThreads.count(tid) != 0;
    (machine ? machineWakes : programWakes) += wakes;
    (machine ? machineCpuMs : programCpuMs) += cpuMs;
    std::printf("%-8d %-16s %-9s %10.2f %10.2f %9.4f\n", tid, a.name.c_str(), machine ? "notebook" : "program",
                wakes, cpuMs, cpuMs / (windowS * 10.0));
  }
  std::printf("program:  %.2f wake-ups/s, %.2f ms CPU per minute, %.4f %% of one core (goal <= 0.7/s, <= 0.1 %%)\n",
              programWakes, programCpuMs * 60.0 / windowS, programCpuMs / (windowS * 10.0));
  std::printf("notebook: %.2f wake-ups/s, %.2f ms CPU per minute\n", machineWakes, machineCpuMs * 60.0 / windowS);
  std::printf("monitor wake-up summaries in the trace:\n");
  for (const std::string& l : program.trace().channel("monitor.wake")) std::printf("  %s\n", l.c_str());
  program.stop();
  return 0;
}
