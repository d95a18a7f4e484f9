#pragma once
// A named mutex of one machine directory, held by at most one process (and one
// holder within a process) at a time: the single-instance mutex. Backed by flock on a
// lock file whose name is the hex form of the mutex name, so the name never forms a
// path. The system releases it when the holding process ends, however it ends.

#include <memory>
#include <string>
#include <string_view>

namespace qrv::platform {

class NamedMutex {
 public:
  enum class Result {
    acquired,     // `out` holds the mutex
    alreadyHeld,  // another process (or another holder in this one) has it
    failed,       // bad name (empty or over kMaxNameBytes) or the lock file cannot be made
  };
  static constexpr size_t kMaxNameBytes = 100;

  /// Takes the mutex `name` (any bytes) of `machineDir` without waiting. On
  /// `acquired`, `out` holds it until destroyed; otherwise `out` is left empty.
  static Result acquire(const std::string& machineDir, std::string_view name, std::unique_ptr<NamedMutex>& out);

  /// Releases the mutex. The lock file stays (removing it could let two holders in).
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  /// The lock file name used for `name` (no directory part): "mutex-<hex>.lock".
  static std::string lockFileName(std::string_view name);

 private:
  explicit NamedMutex(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace qrv::platform
