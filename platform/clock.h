#pragma once
// The clock port: the system's 32-bit millisecond tick count, sleeping, and the one
// blocking mechanism every platform wait is built on. Two implementations exist:
// RealClock (wall time) and VirtualClock (time that moves only when every registered
// thread is blocked, see virtual_clock.h). Everything that waits takes a Clock&.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qrv::platform {

/// A time-out meaning "wait for ever", as the system's INFINITE.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Clock;

namespace detail {

struct ThreadRecord;

/// One blocked (or about to block) thread, as the clock sees it. Owned by the thread
/// that waits; primitives link it into their wait lists while the wait lasts.
struct Waiter {
  std::condition_variable cv;
  ThreadRecord* thread = nullptr;  // null for an unregistered thread on the real clock
  bool blocked = false;            // inside Clock::block
  bool woken = false;              // released by wake() or by the time-out
  bool timedOut = false;
  bool hasDeadline = false;
  uint64_t deadline = 0;           // clock's monotonic ms
  uint64_t sequence = 0;           // order the deadline was set, for ties
  int signalledIndex = -1;         // written by the primitive that released the wait
  std::string what;                // what the wait is for, for deadlock reports
  std::list<Waiter*>::iterator blockedPos;
};

/// A thread known to the clock (started through Thread or registered with ThreadScope).
struct ThreadRecord {
  std::string name;
  Clock* clock = nullptr;
  Waiter waiter;
  std::list<ThreadRecord*>::iterator pos;
};

/// Shared by a clock and the threads started on it, and outliving the clock: a thread
/// that ends after its clock went finds `clock` null and leaves without touching it.
/// `mutex` is held while such a thread leaves the clock and while the clock retires.
struct ClockLife {
  std::mutex mutex;
  Clock* clock = nullptr;
};

}  // namespace detail

/// The clock port. Thread-safe. All primitives of one program share one clock.
class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  /// Milliseconds as the system's tick count: 32 bits, wrapping. Elapsed time is the
  /// unsigned difference of two readings.
  uint32_t tickCount();

  /// Milliseconds since the clock was made, never wrapping (for schedules and traces).
  uint64_t monotonicMs();

  /// Sleeps the calling thread for `ms` milliseconds; 0 returns at once.
  void sleep(uint32_t ms);

  /// True for virtual time.
  virtual bool isVirtual() const = 0;

  /// Registers the calling thread with the clock for the scope's life. Threads started
  /// through Thread are registered for you; use this for threads made elsewhere (the
  /// main thread of a test, the user-interface thread). On the virtual clock only
  /// registered threads may wait.
  class ThreadScope {
   public:
    ThreadScope(Clock& clock, std::string name);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    detail::ThreadRecord* record_;
    detail::ThreadRecord* previous_;
    bool owned_;
  };

  /// Names of the registered threads (for diagnostics).
  std::string describeThreads();

  // ---- For the primitives of this layer and the blocking operations of other ports.

  /// The lock that guards the state of every primitive on this clock.
  std::mutex& lock() { return mutex_; }

  /// The calling thread's waiter. `fallback` serves an unregistered thread; on the
  /// virtual clock an unregistered thread that waits is a programming error and aborts.
  detail::Waiter& waiterFor(detail::Waiter& fallback, const char* operation);

  /// Blocks the calling thread (lock held through `lk`) until wake(w) or `timeoutMs`
  /// passes. Returns true when woken, false on the time-out. `what` names the wait.
  bool block(std::unique_lock<std::mutex>& lk, detail::Waiter& w, uint32_t timeoutMs,
             std::string what);

  /// Releases a blocked waiter (lock held). The wake-up is accounted here, before the
  /// woken thread runs. No effect on a waiter that is not blocked or already woken.
  void wake(detail::Waiter& w);

  /// Adds a record for a thread about to start (lock not held); the caller's thread is
  /// still running, so time cannot move in between. Removed by unregisterThread.
  void registerThread(detail::ThreadRecord& record);
  /// Removes a record as its thread ends (lock not held). `lastWords`, if given, runs
  /// under the lock first, so a thread can report its end and leave in one step.
  void unregisterThread(detail::ThreadRecord& record, const std::function<void()>& lastWords = {});

  /// The record of the calling thread if it is registered with this clock.
  detail::ThreadRecord* currentRecord();

  /// What a started thread keeps to learn whether its clock still exists when it ends.
  std::shared_ptr<detail::ClockLife> life() const { return life_; }

 protected:
  /// Called by every implementation's destructor while its hooks still work: waits for
  /// a thread that is leaving the clock right now, then makes threads that end later
  /// leave without touching it. A thread still waiting on the clock is its owner's
  /// affair: destroy a clock only when no thread can wait on it any more.
  void retire();

  // Hooks for the implementations, all called with the lock held.
  virtual uint64_t nowLocked() = 0;
  virtual uint32_t tickFromMs(uint64_t ms) = 0;
  /// Waits on w.cv until w.woken; the implementation enforces deadlines.
  virtual void waitLocked(std::unique_lock<std::mutex>& lk, detail::Waiter& w) = 0;
  /// Called when the number of running registered threads may have dropped.
  virtual void onRunningDropped() {}

  std::mutex mutex_;
  std::list<detail::ThreadRecord*> threads_;
  std::list<detail::Waiter*> blocked_;  // registered threads inside block()
  uint64_t nextSequence_ = 0;

 private:
  std::shared_ptr<detail::ClockLife> life_ = makeLife();
  std::shared_ptr<detail::ClockLife> makeLife();
};

}  // namespace qrv::platform
