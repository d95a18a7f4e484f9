#pragma once
// The runner's own options, taken off the command line before the program sees it:
//   --scenario FILE     the notebook to run against (handed to the scenario seam)
//   --machine DIR       the machine directory (registry store, machine key, state)
//   --headless          Qt's offscreen platform, our loop on virtual time
//   --until SECONDS     clock time to run, then end (virtual in a headless run)
//   --trace             print the trace to standard output
//   --screenshots DIR   write PNG pictures of the top-level windows at screenshot steps
// Each option with a value takes it as the next argument or after '=' (--until=10).

#include <optional>
#include <string>

namespace qrv::framework {

struct RunnerOptions {
  std::string scenario;
  std::string machineDir;
  bool headless = false;
  std::optional<double> untilSeconds;
  bool trace = false;
  std::string screenshotsDir;
};

/// Takes the runner's options out of argv (argc and argv are rewritten; argv[0] and every
/// other argument stay, in order). False with `error` set for a missing or bad value;
/// argv is then left as it was.
bool takeRunnerOptions(int& argc, char** argv, RunnerOptions* options, std::string* error);

}  // namespace qrv::framework
