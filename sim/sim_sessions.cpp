/*
 * Keeps a list of session listeners and a single power listener, and passes each delivered event
 * to them on the calling thread. One mutex guards both, but it is held only to read or change
 * them, not during a callback.
 */
#include "sim/sim_sessions.h"

#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

using namespace qrv::platform;

bool SimSessions::registerSessionNotification(SessionListener* listener) {
  if (!available_ || listener == nullptr) return false;
  std::lock_guard lk(mutex_);
  sessionListeners_.push_back(listener);
  return true;
}

void SimSessions::unregisterSessionNotification(SessionListener* listener) {
  std::lock_guard lk(mutex_);
  // Removes every entry equal to the pointer, so one call undoes repeated registrations.
  sessionListeners_.erase(std::remove(sessionListeners_.begin(), sessionListeners_.end(), listener),
                          sessionListeners_.end());
}

void SimSessions::setPowerListener(SessionListener* listener) {
  std::lock_guard lk(mutex_);
  powerListener_ = listener;
}

void SimSessions::deliverSessionChange(uint32_t event) {
  std::vector<SessionListener*> listeners;
  {
    std::lock_guard lk(mutex_);
    // Calling from a copy lets a listener register or unregister inside its callback without
    // deadlocking on the mutex.
    listeners = sessionListeners_;
  }
  trace_.add("session", "change " + std::to_string(event));
  for (SessionListener* l : listeners) l->onSessionChange(event, 0);
}

void SimSessions::deliverPowerEvent(uint32_t event) {
  SessionListener* listener = nullptr;
  {
    std::lock_guard lk(mutex_);
    listener = powerListener_;
  }
  trace_.add("session", "power event " + std::to_string(event));
  if (listener != nullptr) listener->onPowerEvent(event, 0);
}

}  // namespace qrv::sim
