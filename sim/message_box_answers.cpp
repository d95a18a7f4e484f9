/*
 * Turns answer names into numbers by their place in a table and hands queued answers over under a
 * mutex, without ever waiting for one.
 */
#include "sim/message_box_answers.h"

namespace qrv::sim {

int MessageBoxAnswers::numberOf(std::string_view name) {
  const char* names[] = {"ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
  for (int i = 0; i < 7; ++i) {
    // Exact match: "yes" at index 5 gives 6, "Yes" gives 0.
    if (name == names[i]) return i + 1;
  }
  return 0;
}

void MessageBoxAnswers::push(int answer) {
  std::lock_guard lk(mutex_);
  answers_.push_back(answer);
}

std::optional<int> MessageBoxAnswers::take() {
  std::lock_guard lk(mutex_);
  if (answers_.empty()) return std::nullopt;
  const int a = answers_.front();
  answers_.pop_front();
  return a;
}

}  // namespace qrv::sim
