#pragma once
// The sessions-and-power port on the simulated notebook: the timeline's session
// changes and power events, delivered on the thread that makes the change.

#include "platform/sessions.h"
#include "platform/trace.h"

#include <mutex>
#include <vector>

namespace qrv::sim {

class SimSessions final : public platform::Sessions {
 public:
  SimSessions(bool available, platform::Trace& trace) : available_(available), trace_(trace) {}
  bool notificationsAvailable() override { return available_; }
  bool registerSessionNotification(platform::SessionListener* listener) override;
  void unregisterSessionNotification(platform::SessionListener* listener) override;
  void setPowerListener(platform::SessionListener* listener) override;

  /// Delivers a session change to the registered listeners (on the calling thread).
  void deliverSessionChange(uint32_t event);
  /// Delivers a power event to the power listener (on the calling thread).
  void deliverPowerEvent(uint32_t event);

 private:
  bool available_;
  platform::Trace& trace_;
  std::mutex mutex_;
  std::vector<platform::SessionListener*> sessionListeners_;
  platform::SessionListener* powerListener_ = nullptr;
};

}  // namespace qrv::sim
