#pragma once
// The binding-order port: the order of the binding paths below a network component
// ("MS_TCPIP"), which decides the adapter the system prefers. Shaped like the system's
// network configuration interface: a configuration session, an optional write lock
// (another client may hold it), path tokens, moving a path to the top, and apply.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform {

/// One configuration session. Owned by its opener; destroying it releases its write
/// lock and drops changes that were not applied. Not shared between threads.
class BindingConfig {
 public:
  virtual ~BindingConfig() = default;

  /// Takes the write lock within `timeoutMs` (blocks on the clock) for `client` (a
  /// description such as "Quorvane/Velmorik"). False when another client keeps it;
  /// then `*holder` (may be null) receives that client's description.
  virtual bool acquireWriteLock(uint32_t timeoutMs, std::string_view client, std::string* holder) = 0;
  /// Gives the write lock back (no effect without it).
  virtual void releaseWriteLock() = 0;

  /// The path tokens (narrow text) of the binding paths below `component`, in the
  /// session's current order. False when the component does not exist.
  virtual bool pathTokens(std::string_view component, std::vector<std::string>& out) = 0;
  /// Moves path `index` of `component` before all others within this session. Needs the
  /// write lock; false without it or for a bad index.
  virtual bool moveToTop(std::string_view component, size_t index) = 0;
  /// Makes this session's moves the system's order. Needs the write lock.
  virtual bool apply() = 0;
};

/// Opens configuration sessions. Thread-safe.
class BindingOrder {
 public:
  virtual ~BindingOrder() = default;
  /// A new session (null when the configuration cannot be opened).
  virtual std::unique_ptr<BindingConfig> open() = 0;
};

}  // namespace qrv::platform
