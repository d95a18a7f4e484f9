#pragma once
// The runner's own options, taken off the command line before the program sees it:
//   --scenario FILE     the notebook to run against (handed to the scenario seam)
//   --machine DIR       the machine directory (registry store, machine key, state)
//   --headless          Qt's offscreen platform, our loop on virtual time
//   --until SECONDS     clock time to run once the windows exist, then end
//   --trace             print the trace to standard output
//   --screenshots DIR   write PNG pictures of the top-level windows at screenshot steps
//   --help, -h          the usage, then exit
//   --version           the version, then exit
// Each option with a value takes it as the next argument or after '=' (--until=10). A
// separate value never begins with '-', so `--scenario --headless` lacks its value
// rather than naming a file "--headless"; `--scenario=-odd.toml` names such a file.
// Every other argument beginning with "--" is refused; arguments that do not (the
// program's autostart flag among them), and all after a lone "--", are the program's.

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
  bool help = false;
  bool version = false;
};

/// Takes the runner's options out of argv (argc and argv are rewritten; argv[0] and every
/// other argument stay, in order). False with `error` set for an unknown option or a
/// missing or bad value; argv is then left as it was.
bool takeRunnerOptions(int& argc, char** argv, RunnerOptions* options, std::string* error);

/// The lines of the usage that describe the runner's options, each ending in '\n'.
std::string runnerOptionsUsage();

}  // namespace qrv::framework
