/*
 * Runs a clock on real time: deadlines are milliseconds since construction, while ticks add the
 * boot time read then.
 */
#include "platform/real_clock.h"

#include <ctime>

namespace qrv::platform {

RealClock::RealClock() : origin_(std::chrono::steady_clock::now()) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  bootMs_ = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

RealClock::~RealClock() { retire(); }

uint64_t RealClock::nowLocked() {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Wraps past 32 bits: a sum of 4294967301 gives tick 5.
uint32_t RealClock::tickFromMs(uint64_t ms) { return static_cast<uint32_t>(bootMs_ + ms); }

void RealClock::waitLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& w) {
  if (!w.hasDeadline) {
    w.cv.wait(lk, [&] { return w.woken; });
    return;
  }
  const auto due = origin_ + std::chrono::milliseconds(w.deadline);
  while (!w.woken) {
    // A wake that came together with the timeout wins, because woken is checked again under the
    // lock; a spurious wake-up just waits for the same due time.
    if (w.cv.wait_until(lk, due) == std::cv_status::timeout && !w.woken) {
      w.woken = true;
      w.timedOut = true;
      if (w.thread != nullptr) blocked_.erase(w.blockedPos);
    }
  }
}

}  // namespace qrv::platform
