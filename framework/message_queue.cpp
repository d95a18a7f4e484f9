#include "framework/message_queue.h"

namespace qrv::framework {

MessageQueue::MessageQueue(platform::Clock& clock)
    : clock_(clock), ready_(clock, true, false, "user-interface message queue") {}

void MessageQueue::put(QueueItem item) {
  std::function<void()> hook;
  {
    // The event is set under the lock, as takeOne resets it under the lock: set outside,
    // it could come after a taker emptied the queue and stay set on an empty queue, and
    // the clock-driven loop would spin on it without ever letting time move.
    std::lock_guard lk(mutex_);
    items_.push_back(std::move(item));
    ++putCount_;
    ready_.set();
    hook = wakeHook_;
  }
  if (hook) hook();
}

LResult MessageQueue::putAndWait(QueueItem item, const std::string& what) {
  auto done = std::make_shared<platform::Event>(clock_, true, false, what);
  auto result = std::make_shared<LResult>(0);
  item.done = done;
  item.result = result;
  put(std::move(item));
  done->wait(platform::kInfinite);
  return *result;
}

std::deque<QueueItem> MessageQueue::takeAll() {
  std::lock_guard lk(mutex_);
  std::deque<QueueItem> out;
  out.swap(items_);
  ready_.reset();
  return out;
}

bool MessageQueue::takeOne(QueueItem* item) {
  std::lock_guard lk(mutex_);
  if (items_.empty()) {
    ready_.reset();
    return false;
  }
  *item = std::move(items_.front());
  items_.pop_front();
  if (items_.empty()) ready_.reset();
  return true;
}

size_t MessageQueue::size() const {
  std::lock_guard lk(mutex_);
  return items_.size();
}

bool MessageQueue::pending() const {
  std::lock_guard lk(mutex_);
  return !items_.empty();
}

uint64_t MessageQueue::putCount() const {
  std::lock_guard lk(mutex_);
  return putCount_;
}

void MessageQueue::setWakeHook(std::function<void()> hook) {
  std::lock_guard lk(mutex_);
  wakeHook_ = std::move(hook);
}

}  // namespace qrv::framework
