/*
 * Runs a command as a child process and blocks the calling thread until the process ends, a cancel
 * event arrives or the wait fails. Each of these outcomes, and a failed start, is traced.
 */
#include "netconfig/command_runner.h"

#include <memory>

namespace qrv::netconfig {

std::string argvText(const std::vector<std::string>& argv) {
  std::string out = "[";
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i != 0) out += ',';
    out += '"';
    for (char c : argv[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

CommandRunner::Result CommandRunner::run(const std::vector<std::string>& argv, platform::Waitable* cancel) {
  using namespace platform;
  ports_.trace.add("command", "run " + argvText(argv));
  Result result;
  uint32_t error = ERROR_SUCCESS;
  const std::shared_ptr<Process> process = ports_.commands.start(argv, &error);
  if (!process) {
    ports_.trace.add("command", "not started: error " + std::to_string(error));
    // The untouched result already says notStarted, with kStillActive as exit code.
    return result;
  }
  const uint64_t started = ports_.clock.monotonicMs();
  auto after = [&] { return " after " + std::to_string(ports_.clock.monotonicMs() - started) + " ms"; };
  // The order matters: index 0 is the process and index 1 the cancel event, which the branches
  // below rely on. Without a cancel event the span is one long, so the null pointer is not waited
  // on.
  Waitable* objects[2] = {process.get(), cancel};
  const uint32_t wait = waitForMultiple(std::span<Waitable* const>(objects, cancel != nullptr ? 2 : 1), kInfinite);
  if (wait == kWaitObject0) {
    result.outcome = Outcome::ended;
    result.exitCode = process->exitCode();
    ports_.trace.add("command", "exit " + std::to_string(result.exitCode) + after());
  } else if (wait == kWaitObject0 + 1) {
    process->terminate(1);
    result.outcome = Outcome::cancelled;
    ports_.trace.add("command", "terminated" + after() + " (cancelled)");
  } else {
    result.outcome = Outcome::waitFailed;
    ports_.trace.add("command", "wait failed" + after());
  }
  return result;
}

}  // namespace qrv::netconfig
