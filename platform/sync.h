#pragma once
// Synchronisation primitives with the system's rules, on a Clock (real or virtual):
// events with manual or automatic reset, waits on one or several objects where the
// lowest signalled index wins, and recursive critical sections with try-lock.

#include "platform/clock.h"
#include "platform/handle_table.h"

#include <list>
#include <span>
#include <string>

namespace qrv::platform {

/// Results of the waits, with the system's numbers.
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

/// Something a thread can wait for. Its state is guarded by its clock's lock.
class Waitable : public HandleObject {
 public:
  explicit Waitable(Clock& clock, std::string name = {});
  ~Waitable() override = default;
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

  Clock& clock() const { return clock_; }
  const std::string& name() const { return name_; }

 protected:
  friend uint32_t waitForMultiple(std::span<Waitable* const> objects, uint32_t timeoutMs);

  /// True when a wait on this object would be satisfied now (lock held).
  virtual bool signalledLocked() const = 0;
  /// Called when a wait is satisfied by this object (lock held): an auto-reset event resets.
  virtual void acquiredLocked() {}
  /// Releases waiting threads after the object became signalled (lock held). Hands the
  /// object to the waiters in the order they started waiting, as long as it stays
  /// signalled, so an auto-reset event releases exactly one of them.
  void releaseWaitersLocked();

  Clock& clock_;

 private:
  struct Link {
    detail::Waiter* waiter;
    int index;
  };
  std::string name_;
  std::list<Link> waiters_;
};

/// An event, reset by hand or automatically by the wait that it releases.
class Event final : public Waitable {
 public:
  Event(Clock& clock, bool manualReset, bool initiallySet, std::string name = {});

  void set();
  void reset();
  /// True when the event is set (does not consume an auto-reset event).
  bool isSet() const;
  /// Waits for this event alone: true when it was set within `timeoutMs`.
  bool wait(uint32_t timeoutMs);

 protected:
  bool signalledLocked() const override { return signalled_; }
  void acquiredLocked() override {
    if (!manualReset_) signalled_ = false;
  }

 private:
  const bool manualReset_;
  bool signalled_;
};

/// Waits until one of `objects` is signalled or `timeoutMs` passes. Returns
/// kWaitObject0 + i for the lowest signalled index i (an auto-reset event is consumed by
/// the wait that returns it), kWaitTimeout, or kWaitFailed for an empty list, a null
/// entry or objects of different clocks.
uint32_t waitForMultiple(std::span<Waitable* const> objects, uint32_t timeoutMs);

/// Waits for one object; same results as waitForMultiple.
uint32_t waitForSingle(Waitable& object, uint32_t timeoutMs);

/// A recursive lock that counts as a wait on the virtual clock while a thread waits for it.
class CriticalSection {
 public:
  explicit CriticalSection(Clock& clock, std::string name = {});
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter();
  /// Takes the lock if it is free or already the caller's; false otherwise.
  bool tryEnter();
  void leave();

 private:
  const void* self() const;

  Clock& clock_;
  std::string name_;
  const void* owner_ = nullptr;
  unsigned depth_ = 0;
  std::list<std::pair<detail::Waiter*, const void*>> waiters_;  // waiter and its identity
};

/// Holds a critical section for a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.enter(); }
  ~CriticalSectionLock() { cs_.leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace qrv::platform
