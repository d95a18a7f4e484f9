#pragma once
// The command-process port: starting a system command (netsh, ipconfig, net) without a
// window, waiting for it (together with other objects, e.g. a cancel event), reading
// its exit code and terminating it. A command is an argument vector, never one line to
// be split, so an argument (a connection name) stays one argument whatever it holds.

#include "platform/sync.h"
#include "platform/win_errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv::platform {

/// The exit code reported while a process still runs (the system's STILL_ACTIVE).
inline constexpr uint32_t kStillActive = 259;

/// The one-line text of a command for display and traces: the arguments joined by
/// spaces, an argument that is empty or holds a space or quote in double quotes
/// (an inner quote written as backslash-quote). Never parsed back.
std::string commandLineText(const std::vector<std::string>& argv);

/// A started process. Signalled (for waitForSingle/waitForMultiple) once it has ended.
/// Shared between the starter and the system until it ends.
class Process : public Waitable {
 public:
  explicit Process(Clock& clock, std::string name) : Waitable(clock, std::move(name)) {}

  /// Ends the process now with `exitCode` unless it has ended already; what it had not
  /// done yet stays undone. False when it had already ended.
  virtual bool terminate(uint32_t exitCode) = 0;
  /// The exit code, or kStillActive while it runs.
  virtual uint32_t exitCode() const = 0;
  /// True once the process has ended.
  virtual bool finished() const = 0;
};

/// Starts commands. Thread-safe.
class CommandProcesses {
 public:
  virtual ~CommandProcesses() = default;
  /// Starts `argv` (argv[0] the program, found on the path) detached, without a
  /// console. Null on failure, with the reason in `*error` (may be null):
  /// ERROR_FILE_NOT_FOUND for an unknown program, ERROR_INVALID_PARAMETER for an empty
  /// vector.
  virtual std::shared_ptr<Process> start(const std::vector<std::string>& argv, uint32_t* error) = 0;
};

}  // namespace qrv::platform
