#pragma once
// Threads started through the platform: registered with the clock before they run,
// unregistered when their body returns, and waitable (signalled once finished). A
// thread is never killed: join waits within a bound, and a thread left running keeps
// what it uses alive through shared ownership. A dropped thread may outlive its clock:
// it then ends without touching it (what its body waits on must still outlive it).

#include "platform/sync.h"

#include <functional>
#include <memory>
#include <string>

namespace qrv::platform {

class Thread final : public Waitable {
 public:
  /// Starts `body` on a new thread named `name`. The returned object shares ownership
  /// with the running thread, so it may be dropped at any time (that is a detach).
  static std::shared_ptr<Thread> start(Clock& clock, std::string name, std::function<void()> body);

  /// Waits up to `timeoutMs` for the body to return; true when it has.
  bool join(uint32_t timeoutMs = kInfinite);

  /// True once the body has returned.
  bool finished() const;

  Thread(Clock& clock, std::string name);  // use start()

 protected:
  bool signalledLocked() const override { return finished_; }

 private:
  void run(detail::ClockLife& life, const std::function<void()>& body);

  detail::ThreadRecord record_;
  bool finished_ = false;
};

}  // namespace qrv::platform
