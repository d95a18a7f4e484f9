#pragma once
// Wall-clock time: the tick count is milliseconds of the monotonic clock (since boot),
// truncated to 32 bits like the system's tick count.

#include "platform/clock.h"

#include <chrono>

namespace qrv::platform {

class RealClock final : public Clock {
 public:
  RealClock();
  ~RealClock() override;
  bool isVirtual() const override { return false; }

 protected:
  uint64_t nowLocked() override;
  uint32_t tickFromMs(uint64_t ms) override;
  void waitLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& w) override;

 private:
  std::chrono::steady_clock::time_point origin_;
  uint64_t bootMs_;
};

}  // namespace qrv::platform
