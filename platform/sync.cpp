/*
 * Implements waits, events and recursive locks on top of a clock, whose single lock guards the
 * state of every object tied to it. A waiting thread links its waiter record into each object's
 * list and blocks; the signalling side writes the satisfied index into that record and wakes it.
 * Critical sections keep a separate queue and pass ownership directly from the leaving thread to
 * the first waiter.
 */
#include "platform/sync.h"

#include <thread>
#include <vector>

namespace qrv::platform {

Waitable::Waitable(Clock& clock, std::string name) : clock_(clock), name_(std::move(name)) {}

void Waitable::releaseWaitersLocked() {
  for (auto it = waiters_.begin(); it != waiters_.end() && signalledLocked(); ++it) {
    detail::Waiter& w = *it->waiter;
    // A thread waiting on several objects stays in their lists until it runs again, so it can
    // still be met here after its release. Skipping it keeps an auto-reset event from being used
    // up by a wait that is already satisfied.
    if (w.signalledIndex >= 0) continue;  // already released by another object
    w.signalledIndex = it->index;
    // This may clear the signal, which ends the loop; a manual-reset event stays set and the loop
    // goes on to the next waiter.
    acquiredLocked();
    clock_.wake(w);
  }
}

namespace {
std::string describeWait(std::span<Waitable* const> objects, uint32_t timeoutMs) {
  std::string what = objects.size() == 1 ? "wait for " : "wait for any of ";
  for (size_t i = 0; i < objects.size(); ++i) {
    if (i) what += ", ";
    what += objects[i]->name().empty() ? "object#" + std::to_string(i) : "'" + objects[i]->name() + "'";
  }
  what += timeoutMs == kInfinite ? " (no time-out)" : " (" + std::to_string(timeoutMs) + " ms)";
  return what;
}
}  // namespace

uint32_t waitForMultiple(std::span<Waitable* const> objects, uint32_t timeoutMs) {
  if (objects.empty()) return kWaitFailed;
  for (Waitable* o : objects) {
    // One clock means one lock, which is what lets the check and the linking below happen as a
    // single step for all objects.
    if (o == nullptr || &o->clock() != &objects[0]->clock()) return kWaitFailed;
  }
  Clock& clock = objects[0]->clock();
  std::unique_lock lk(clock.lock());
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->signalledLocked()) {
      objects[i]->acquiredLocked();
      return kWaitObject0 + static_cast<uint32_t>(i);
    }
  }
  if (timeoutMs == 0) return kWaitTimeout;

  detail::Waiter fallback;
  detail::Waiter& w = clock.waiterFor(fallback, "a wait");
  w.signalledIndex = -1;
  std::vector<std::list<Waitable::Link>::iterator> links;
  links.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    auto& list = objects[i]->waiters_;
    list.push_back({&w, static_cast<int>(i)});
    // List iterators stay valid while other waiters come and go, so each link can be removed later
    // without a search.
    links.push_back(std::prev(list.end()));
  }
  clock.block(lk, w, timeoutMs, describeWait(objects, timeoutMs));
  // The links go on time-out as well as on release, since they point to a record that may live on
  // this stack.
  for (size_t i = 0; i < objects.size(); ++i) objects[i]->waiters_.erase(links[i]);
  const int index = w.signalledIndex;
  w.signalledIndex = -1;
  // The recorded index decides the result: if objects 0 and 2 are waited for and 2 releases the
  // thread, the return is kWaitObject0 + 2.
  return index >= 0 ? kWaitObject0 + static_cast<uint32_t>(index) : kWaitTimeout;
}

uint32_t waitForSingle(Waitable& object, uint32_t timeoutMs) {
  Waitable* one[] = {&object};
  return waitForMultiple(one, timeoutMs);
}

// ---- Event

Event::Event(Clock& clock, bool manualReset, bool initiallySet, std::string name)
    : Waitable(clock, std::move(name)), manualReset_(manualReset), signalled_(initiallySet) {}

void Event::set() {
  std::lock_guard lk(clock_.lock());
  signalled_ = true;
  releaseWaitersLocked();
}

void Event::reset() {
  std::lock_guard lk(clock_.lock());
  signalled_ = false;
}

bool Event::isSet() const {
  std::lock_guard lk(clock_.lock());
  return signalled_;
}

bool Event::wait(uint32_t timeoutMs) { return waitForSingle(*this, timeoutMs) == kWaitObject0; }

// ---- CriticalSection

CriticalSection::CriticalSection(Clock& clock, std::string name) : clock_(clock), name_(std::move(name)) {}

const void* CriticalSection::self() const {
  // The registered record identifies a thread; unregistered threads (real clock only)
  // are told apart by a thread-local address.
  thread_local char marker;
  detail::ThreadRecord* r = clock_.currentRecord();
  return r != nullptr ? static_cast<const void*>(r) : static_cast<const void*>(&marker);
}

void CriticalSection::enter() {
  const void* me = self();
  std::unique_lock lk(clock_.lock());
  if (owner_ == me || owner_ == nullptr) {
    owner_ = me;
    ++depth_;
    return;
  }
  detail::Waiter fallback;
  detail::Waiter& w = clock_.waiterFor(fallback, "CriticalSection::enter");
  w.signalledIndex = -1;
  waiters_.emplace_back(&w, me);
  const std::string what = "critical section '" + (name_.empty() ? std::string("?") : name_) + "'";
  // leave() has already set the owner, set the depth to 1 and removed the queue entry before
  // waking us, so nothing is left to update after the loop.
  while (owner_ != me) {
    clock_.block(lk, w, kInfinite, what);
  }
}

bool CriticalSection::tryEnter() {
  const void* me = self();
  std::lock_guard lk(clock_.lock());
  if (owner_ != nullptr && owner_ != me) return false;
  owner_ = me;
  ++depth_;
  return true;
}

void CriticalSection::leave() {
  std::lock_guard lk(clock_.lock());
  if (depth_ == 0 || owner_ != self()) return;  // not ours: ignore, as a defensive measure
  // With two nested enters the depth goes 2, 1, 0, and only the second leave gives the lock up.
  if (--depth_ > 0) return;
  owner_ = nullptr;
  if (waiters_.empty()) return;
  // Hand the lock straight to the first waiter, so nobody can overtake it.
  auto [next, identity] = waiters_.front();
  waiters_.pop_front();
  owner_ = identity;
  depth_ = 1;
  clock_.wake(*next);
}

}  // namespace qrv::platform
