#include "platform/thread.h"

#include <pthread.h>

#include <thread>

namespace qrv::platform {

void bindCurrentThread(detail::ThreadRecord* record);  // clock.cpp

Thread::Thread(Clock& clock, std::string name) : Waitable(clock, "thread '" + name + "'") {
  record_.name = std::move(name);
}

std::shared_ptr<Thread> Thread::start(Clock& clock, std::string name, std::function<void()> body) {
  auto thread = std::make_shared<Thread>(clock, std::move(name));
  // Registered while the starter still runs, so virtual time cannot move before the
  // new thread has had its turn.
  clock.registerThread(thread->record_);
  std::thread([thread, life = clock.life(), body = std::move(body)] { thread->run(*life, body); }).detach();
  return thread;
}

void Thread::run(detail::ClockLife& life, const std::function<void()>& body) {
  // The system's name of the thread (at most 15 bytes), for debuggers and /proc.
  pthread_setname_np(pthread_self(), record_.name.substr(0, 15).c_str());
  bindCurrentThread(&record_);
  body();
  bindCurrentThread(nullptr);
  // A dropped thread may end after the clock went (its starter stopped waiting for
  // it): then there is nobody left to tell. Holding the life's lock keeps the clock
  // from going while we leave it.
  std::lock_guard hold(life.mutex);
  if (life.clock == nullptr) return;
  // Finishing and leaving the clock happen under one hold of its lock: a joiner woken
  // here may destroy the clock as soon as both locks are free, and virtual time must
  // not move between the two.
  clock_.unregisterThread(record_, [this] {
    finished_ = true;
    releaseWaitersLocked();
  });
}

bool Thread::join(uint32_t timeoutMs) { return waitForSingle(*this, timeoutMs) == kWaitObject0; }

bool Thread::finished() const {
  std::lock_guard lk(clock_.lock());
  return finished_;
}

}  // namespace qrv::platform
