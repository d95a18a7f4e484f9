#pragma once
// Running one system command for the network configuration: start its argument vector
// through the command-process port, wait for it to end (or for a cancel event), and
// trace the vector, the outcome and how long it took on the clock.
//
// Trace lines, channel "command":
//   run ["netsh","interface","ip","set","address","Local Area Connection","source=dhcp"]
//   exit 0 after 1200 ms
//   terminated after 300 ms (cancelled)
//   not started: error 2
//   wait failed after 0 ms
// Inside the brackets each argument is in double quotes with a quote or backslash in it
// written backslash-quote or backslash-backslash, so one argument reads as one.

#include "platform/clock.h"
#include "platform/command_process.h"
#include "platform/sync.h"
#include "platform/trace.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrv::netconfig {

/// The argument vector as the trace shows it: ["a","b c","d\"e"].
std::string argvText(const std::vector<std::string>& argv);

class CommandRunner {
 public:
  struct Ports {
    platform::CommandProcesses& commands;
    platform::Clock& clock;
    platform::Trace& trace;
  };
  explicit CommandRunner(Ports ports) : ports_(ports) {}

  enum class Outcome {
    ended,       ///< the process ended on its own (its exit code in `exitCode`)
    cancelled,   ///< the cancel event came first; the process was terminated
    notStarted,  ///< the port could not start it
    waitFailed,  ///< the wait itself failed
  };
  struct Result {
    Outcome outcome = Outcome::notStarted;
    uint32_t exitCode = platform::kStillActive;
  };

  /// Starts `argv` and waits without time limit for it to end, or, when `cancel` is
  /// given, for `cancel` to be signalled (an auto-reset event is consumed by that wait),
  /// whichever comes first; a cancelled process is terminated.
  Result run(const std::vector<std::string>& argv, platform::Waitable* cancel = nullptr);

 private:
  Ports ports_;
};

}  // namespace qrv::netconfig
