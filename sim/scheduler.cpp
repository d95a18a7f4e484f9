/*
 * Runs posted actions one at a time on a single thread, earliest due time first and in posting
 * order when times are equal. The mutex guards the queue and the stop flag but is not held while
 * an action runs, so an action may post further ones. Posting and stopping both set the wake
 * event, which makes the loop look at the queue again.
 */
#include "sim/scheduler.h"

namespace qrv::sim {

Scheduler::Scheduler(platform::Clock& clock)
    : clock_(clock), wake_(std::make_shared<platform::Event>(clock, false, false, "notebook wake-up")) {}

Scheduler::~Scheduler() { stop(); }

void Scheduler::start() {
  std::lock_guard lk(mutex_);
  if (thread_) return;
  thread_ = platform::Thread::start(clock_, "notebook", [this] { run(); });
}

void Scheduler::stop() {
  std::shared_ptr<platform::Thread> thread;
  {
    std::lock_guard lk(mutex_);
    stopping_ = true;
    queue_.clear();
    thread = thread_;
  }
  wake_->set();
  // Joining happens outside the lock because run needs the mutex to see the stop flag; holding it
  // here would deadlock.
  if (thread) thread->join();
}

void Scheduler::post(uint64_t delayMs, std::function<void()> action) {
  postAt(now() + delayMs, std::move(action));
}

void Scheduler::postAt(uint64_t atMs, std::function<void()> action) {
  {
    std::lock_guard lk(mutex_);
    if (stopping_) return;
    queue_.emplace(std::make_pair(atMs, sequence_++), std::move(action));
  }
  wake_->set();
}

bool Scheduler::takeDue(std::function<void()>& action, uint32_t& waitMs) {
  std::lock_guard lk(mutex_);
  waitMs = platform::kInfinite;
  if (queue_.empty()) return false;
  const uint64_t t = now();
  auto first = queue_.begin();
  if (first->first.first <= t) {
    action = std::move(first->second);
    queue_.erase(first);
    return true;
  }
  const uint64_t gap = first->first.first - t;
  waitMs = gap >= 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(gap);
  return false;
}

void Scheduler::run() {
  for (;;) {
    {
      std::lock_guard lk(mutex_);
      if (stopping_) return;
    }
    std::function<void()> action;
    uint32_t waitMs = 0;
    if (takeDue(action, waitMs)) {
      action();
      continue;
    }
    wake_->wait(waitMs);
  }
}

}  // namespace qrv::sim
