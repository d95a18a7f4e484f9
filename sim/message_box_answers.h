#pragma once
// The answers a headless run gives to message boxes, queued by the timeline.

#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

namespace qrv::sim {

/// Message box answers, with the system's numbers (1 OK, 2 Cancel, 3 Abort, 4 Retry,
/// 5 Ignore, 6 Yes, 7 No), handed out in the order they were given.
class MessageBoxAnswers {
 public:
  /// The number of an answer name ("yes"), 0 for an unknown name.
  static int numberOf(std::string_view name);
  void push(int answer);
  /// The next answer, if any is waiting.
  std::optional<int> take();

 private:
  std::mutex mutex_;
  std::deque<int> answers_;
};

}  // namespace qrv::sim
