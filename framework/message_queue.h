#pragma once
// The user-interface thread's queue: posted messages, sent messages and marshalled calls
// from any thread. Senders block on a platform event until the user-interface thread has
// handled their item, so virtual time accounts the wait and a deadlock report names it.

#include "framework/messages.h"
#include "platform/sync.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qrv::framework {

/// One item of the queue. A sent item carries the event its sender waits on.
struct QueueItem {
  enum class Kind { Post, Send, Call };
  Kind kind = Kind::Post;
  WindowHandle window = 0;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::function<void()> call;             // Kind::Call
  std::shared_ptr<LResult> result;        // Kind::Send
  std::shared_ptr<platform::Event> done;  // Kind::Send and waited calls
};

/// Thread-safe queue owned by the Application. Any thread may put; only the
/// user-interface thread takes.
class MessageQueue {
 public:
  explicit MessageQueue(platform::Clock& clock);

  /// Queues an item and wakes the user-interface thread. Never blocks.
  void put(QueueItem item);
  /// Queues an item with a done event and waits until the user-interface thread set it.
  /// `what` names the wait (it appears in deadlock reports). Returns the item's result.
  LResult putAndWait(QueueItem item, const std::string& what);
  /// Takes every queued item, oldest first (user-interface thread).
  std::deque<QueueItem> takeAll();
  /// Takes the oldest item; false when there is none (user-interface thread).
  bool takeOne(QueueItem* item);
  /// The number of items waiting.
  size_t size() const;
  /// True when items wait.
  bool pending() const;
  /// How many items were ever put: each one is a turn of the user-interface thread.
  uint64_t putCount() const;

  /// Set while items wait; the clock-driven loop waits on it.
  platform::Event& readyEvent() { return ready_; }
  /// Called after every put, from the putting thread (the Qt loop wakes itself here).
  void setWakeHook(std::function<void()> hook);

 private:
  platform::Clock& clock_;
  mutable std::mutex mutex_;
  std::deque<QueueItem> items_;
  uint64_t putCount_ = 0;
  platform::Event ready_;
  std::function<void()> wakeHook_;
};

}  // namespace qrv::framework
