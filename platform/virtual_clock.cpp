/*
 * Drives virtual time for registered threads, which block in waitLocked() on their own condition
 * variable under the shared lock. When the last running one blocks, onRunningDropped() jumps the
 * time to the earliest deadline and releases that single waiter. With no deadline left it passes a
 * report to the deadlock handler, still under the lock.
 */
#include "platform/virtual_clock.h"

#include <cstdio>
#include <cstdlib>

namespace qrv::platform {

namespace {
void abortOnDeadlock(const std::string& report) {
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}
}  // namespace

VirtualClock::VirtualClock() : VirtualClock(Options{}) {}

VirtualClock::VirtualClock(Options options)
    : startTick_(options.startTick), deadlockHandler_(abortOnDeadlock) {
  if (options.registerCaller) caller_ = std::make_unique<ThreadScope>(*this, options.callerName);
}

VirtualClock::~VirtualClock() {
  // The scope was built on this clock, so it goes first, while the clock is still whole.
  caller_.reset();
  retire();
}

void VirtualClock::runFor(uint64_t ms) {
  // A long run is a chain of sleeps no longer than the tick's range.
  while (ms > 0) {
    // For example, 0x80000000 ms becomes a sleep of 0x7FFFFFFF and one of 1.
    const uint32_t step = ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(ms);
    sleep(step);
    ms -= step;
  }
}

void VirtualClock::setDeadlockHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard lk(mutex_);
  deadlockHandler_ = handler ? std::move(handler) : abortOnDeadlock;
}

void VirtualClock::waitLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& w) {
  w.cv.wait(lk, [&] { return w.woken; });
}

void VirtualClock::onRunningDropped() {
  // Without the empty test, 0 blocked of 0 threads would count as a deadlock.
  if (threads_.empty() || blocked_.size() != threads_.size()) return;
  detail::Waiter* next = nullptr;
  for (detail::Waiter* w : blocked_) {
    if (!w->hasDeadline || w->woken) continue;
    if (next == nullptr || w->deadline < next->deadline ||
        (w->deadline == next->deadline && w->sequence < next->sequence)) {
      next = w;
    }
  }
  if (next == nullptr) {
    deadlockHandler_(deadlockReport());
    return;
  }
  // A deadline already past leaves the time alone: at 500 with a deadline of 450 it stays 500.
  if (next->deadline > nowMs_) nowMs_ = next->deadline;
  // Exactly one thread runs again; it accounts itself when it blocks next.
  next->woken = true;
  next->timedOut = true;
  blocked_.erase(next->blockedPos);
  next->cv.notify_one();
}

std::string VirtualClock::deadlockReport() {
  std::string out = "virtual clock: deadlock at " + std::to_string(nowMs_) +
                    " ms: every thread is blocked and no deadline is set\n";
  for (auto* t : threads_) out += "  thread '" + t->name + "' waits on " + t->waiter.what + '\n';
  return out;
}

}  // namespace qrv::platform
