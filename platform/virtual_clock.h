#pragma once
// Virtual time for tests and the headless runner. Time moves only when every registered
// thread is blocked in a platform wait; it then jumps to the earliest deadline and wakes
// exactly that one waiter (deadlines due together wake one after another, in the order
// they were set). Every registered thread blocked with no deadline anywhere is a
// deadlock: the report names each thread and its wait, and the deadlock handler runs
// (by default it prints the report and aborts the process).

#include "platform/clock.h"

#include <functional>
#include <memory>

namespace qrv::platform {

class VirtualClock final : public Clock {
 public:
  struct Options {
    uint32_t startTick = 0x10000;  ///< the tick count at virtual time zero
    bool registerCaller = true;    ///< register the constructing thread as `callerName`
    std::string callerName = "main";
  };

  VirtualClock();
  explicit VirtualClock(Options options);
  ~VirtualClock() override;

  bool isVirtual() const override { return true; }

  /// Lets virtual time run for `ms` on the calling (registered) thread: the other threads
  /// run until they are all blocked, time advances, and so on, up to now + ms.
  void runFor(uint64_t ms);

  /// Replaces the handler called with the report when a deadlock is found. It runs with
  /// the clock's lock held and must not call back into the clock.
  void setDeadlockHandler(std::function<void(const std::string& report)> handler);

 protected:
  uint64_t nowLocked() override { return nowMs_; }
  uint32_t tickFromMs(uint64_t ms) override { return static_cast<uint32_t>(startTick_ + ms); }
  void waitLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& w) override;
  void onRunningDropped() override;

 private:
  std::string deadlockReport();

  uint64_t nowMs_ = 0;
  uint32_t startTick_;
  std::function<void(const std::string&)> deadlockHandler_;
  std::unique_ptr<ThreadScope> caller_;
};

}  // namespace qrv::platform
