#pragma once
// The notebook's own thread: runs timed actions (an association finishing, a lease
// arriving, a command ending, the timeline) at their virtual or real time, one after
// another. Actions due together run in the order they were posted. Every wait goes
// through the platform clock, so virtual time sees the thread as blocked between them.

#include "platform/sync.h"
#include "platform/thread.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace qrv::sim {

class Scheduler {
 public:
  explicit Scheduler(platform::Clock& clock);
  /// Stops the thread (see stop()).
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Starts the thread (once).
  void start();
  /// Ends the thread after the action it runs, dropping actions not yet due. Must not be
  /// called from an action.
  void stop();

  /// Runs `action` on the thread `delayMs` from now.
  void post(uint64_t delayMs, std::function<void()> action);
  /// Runs `action` at the clock's monotonic time `atMs` (at once if that has passed).
  void postAt(uint64_t atMs, std::function<void()> action);

  /// The clock's monotonic milliseconds.
  uint64_t now() { return clock_.monotonicMs(); }
  platform::Clock& clock() { return clock_; }

 private:
  void run();
  /// The next due action, or the time to wait for it (kInfinite when none).
  bool takeDue(std::function<void()>& action, uint32_t& waitMs);

  platform::Clock& clock_;
  std::mutex mutex_;
  std::multimap<std::pair<uint64_t, uint64_t>, std::function<void()>> queue_;
  uint64_t sequence_ = 0;
  bool stopping_ = false;
  std::shared_ptr<platform::Event> wake_;
  std::shared_ptr<platform::Thread> thread_;
};

}  // namespace qrv::sim
