#include "engine/engine_objects.h"

#include <utility>

namespace qrv::engine {

EngineObjects::~EngineObjects() {
  // Members would go in this order anyway; spelt out because it matters: each object
  // goes before the ones it was built over.
  monitor.reset();
  powerSaving.reset();
  ipSupport.reset();
  probe.reset();
  tcpip.reset();
  wireless.reset();
  worker.reset();
  random.reset();
  priority.reset();
  store.reset();
  protection.reset();
  state.reset();
}

std::shared_ptr<platform::Thread> startHolding(platform::Clock& clock, std::string name,
                                               const std::weak_ptr<const void>& owner, std::function<void()> body) {
  return platform::Thread::start(clock, std::move(name), [hold = owner.lock(), body = std::move(body)]() mutable {
    body();
    body = nullptr;
    // The last holder frees the objects here, while the thread is still known to the
    // clock (their destruction may wait on it, for no time).
    hold.reset();
  });
}

}  // namespace qrv::engine
