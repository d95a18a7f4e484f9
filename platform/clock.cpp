/*
 * Keeps the list of registered threads and the list of those that are blocked, under one mutex,
 * and leaves the passing of time to the virtual hooks. A wait goes from waiterFor, which picks the
 * calling thread's own waiter, through block, which sets the deadline and links the waiter, into
 * waitLocked; wake ends it from another thread. The thread-local record ties a thread to its
 * clock, so it has to be set before the thread waits.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>

namespace qrv::platform {

namespace {
// The record of the calling thread; a thread belongs to at most one clock at a time.
thread_local detail::ThreadRecord* tlsRecord = nullptr;
}  // namespace

uint32_t Clock::tickCount() {
  std::lock_guard lk(mutex_);
  return tickFromMs(nowLocked());
}

uint64_t Clock::monotonicMs() {
  std::lock_guard lk(mutex_);
  return nowLocked();
}

void Clock::sleep(uint32_t ms) {
  if (ms == 0) return;
  std::unique_lock lk(mutex_);
  detail::Waiter fallback;
  detail::Waiter& w = waiterFor(fallback, "sleep");
  w.signalledIndex = -1;
  block(lk, w, ms, "sleep(" + std::to_string(ms) + " ms)");
}

Clock::ThreadScope::ThreadScope(Clock& clock, std::string name)
    : record_(nullptr), previous_(tlsRecord), owned_(false) {
  // A nested scope on the same clock keeps the outer record and leaves owned_ false, so its
  // destructor does nothing.
  if (tlsRecord != nullptr && tlsRecord->clock == &clock) return;  // already known
  record_ = new detail::ThreadRecord;
  record_->name = std::move(name);
  owned_ = true;
  clock.registerThread(*record_);
  tlsRecord = record_;
}

Clock::ThreadScope::~ThreadScope() {
  if (!owned_) return;
  Clock* clock = record_->clock;
  tlsRecord = previous_;
  // The clock's list points at the record, so it is taken out before the delete.
  clock->unregisterThread(*record_);
  delete record_;
}

std::string Clock::describeThreads() {
  std::lock_guard lk(mutex_);
  std::string out;
  for (auto* t : threads_) {
    out += "  thread '" + t->name + "' ";
    out += t->waiter.blocked ? "waits on " + t->waiter.what : std::string("is running");
    out += '\n';
  }
  return out;
}

detail::Waiter& Clock::waiterFor(detail::Waiter& fallback, const char* operation) {
  if (tlsRecord != nullptr && tlsRecord->clock == this) return tlsRecord->waiter;
  if (isVirtual()) {
    std::fprintf(stderr, "virtual clock: an unregistered thread called %s; start threads through "
                         "platform::Thread or register them with Clock::ThreadScope\n", operation);
    std::abort();
  }
  return fallback;
}

bool Clock::block(std::unique_lock<std::mutex>& lk, detail::Waiter& w, uint32_t timeoutMs,
                  std::string what) {
  // A zero time-out reports a time-out at once, leaving the waiter untouched and unlinked.
  if (timeoutMs == 0) return false;
  w.blocked = true;
  w.woken = false;
  w.timedOut = false;
  w.what = std::move(what);
  w.hasDeadline = timeoutMs != kInfinite;
  if (w.hasDeadline) {
    // The sum is 64 bits wide and does not wrap with the tick count: 4294967000 + 500 gives
    // 4294967500.
    w.deadline = nowLocked() + timeoutMs;
    w.sequence = nextSequence_++;
  }
  if (w.thread != nullptr) {
    blocked_.push_back(&w);
    w.blockedPos = std::prev(blocked_.end());
    // Called after the waiter is linked, so the hook already finds this thread among the blocked
    // ones.
    onRunningDropped();
  }
  waitLocked(lk, w);
  w.blocked = false;
  return !w.timedOut;
}

void Clock::wake(detail::Waiter& w) {
  // Without the woken test a second wake would erase blockedPos again, an iterator that is no
  // longer valid.
  if (!w.blocked || w.woken) return;
  w.woken = true;
  w.timedOut = false;
  if (w.thread != nullptr) blocked_.erase(w.blockedPos);
  w.cv.notify_one();
}

void Clock::registerThread(detail::ThreadRecord& record) {
  std::lock_guard lk(mutex_);
  record.clock = this;
  record.waiter.thread = &record;
  threads_.push_back(&record);
  record.pos = std::prev(threads_.end());
}

void Clock::unregisterThread(detail::ThreadRecord& record, const std::function<void()>& lastWords) {
  std::lock_guard lk(mutex_);
  // Runs with the mutex held, so lastWords must not call a method that takes it, such as
  // monotonicMs.
  if (lastWords) lastWords();
  threads_.erase(record.pos);
  onRunningDropped();
}

std::shared_ptr<detail::ClockLife> Clock::makeLife() {
  auto life = std::make_shared<detail::ClockLife>();
  life->clock = this;
  return life;
}

void Clock::retire() {
  std::lock_guard hold(life_->mutex);
  life_->clock = nullptr;
}

detail::ThreadRecord* Clock::currentRecord() {
  return (tlsRecord != nullptr && tlsRecord->clock == this) ? tlsRecord : nullptr;
}

// Used by Thread to bind the started OS thread to its record.
void bindCurrentThread(detail::ThreadRecord* record) { tlsRecord = record; }

}  // namespace qrv::platform
