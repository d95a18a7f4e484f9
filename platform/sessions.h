#pragma once
// The sessions-and-power port: session changes (lock, unlock, console disconnect and
// connect) for programs that registered for them through the session-notification
// library, and the system's power events (suspend, resume), which every program gets.

#include <cstdint>

namespace qrv::platform {

// Session-change events, with the system's numbers.
inline constexpr uint32_t kWtsConsoleConnect = 1;
inline constexpr uint32_t kWtsConsoleDisconnect = 2;
inline constexpr uint32_t kWtsSessionLock = 7;
inline constexpr uint32_t kWtsSessionUnlock = 8;

// Power events, with the system's numbers.
inline constexpr uint32_t kPbtApmSuspend = 4;
inline constexpr uint32_t kPbtApmResumeCritical = 6;
inline constexpr uint32_t kPbtApmResumeSuspend = 7;
inline constexpr uint32_t kPbtApmResumeAutomatic = 18;

/// Receives the events. Called on the notebook's own thread: do not block there, pass
/// the event on (post it to the user-interface thread) and return.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  /// A session change `event` (kWts*) of session `sessionId`.
  virtual void onSessionChange(uint32_t event, uint32_t sessionId) = 0;
  /// A power event (kPbt*) with its data word.
  virtual void onPowerEvent(uint32_t event, uint32_t data) = 0;
};

/// The port. Thread-safe. Listeners are not owned and must be removed before they die.
class Sessions {
 public:
  virtual ~Sessions() = default;
  /// Whether the session-notification library exists on this system.
  virtual bool notificationsAvailable() = 0;
  /// Registers `listener` for the session changes of this session; false (nothing
  /// registered) when the library is missing.
  virtual bool registerSessionNotification(SessionListener* listener) = 0;
  /// Removes a registration made above.
  virtual void unregisterSessionNotification(SessionListener* listener) = 0;
  /// Sets the one receiver of power events (null for none).
  virtual void setPowerListener(SessionListener* listener) = 0;
};

}  // namespace qrv::platform
