#pragma once
// CallGate: the way the engine's threads call into an object that may go before them
// (the main view: its window, its tray, its notices). Every such call passes the gate;
// once the gate is closed no call gets in any more, and `idle` tells when the calls that
// were already in have come out. The owner closes the gate, waits for it to be idle, and
// only then may it go. A thread keeps the gate itself alive through shared ownership.

#include <cstdint>
#include <mutex>
#include <utility>

namespace qrv::engine {

class CallGate {
 public:
  /// Runs `call` unless the gate is closed; true when it ran. Any thread; `call` must not
  /// close the gate.
  template <class Call>
  bool pass(Call&& call) {
    {
      std::lock_guard lock(lock_);
      if (closed_) return false;
      ++inside_;
    }
    std::forward<Call>(call)();
    std::lock_guard lock(lock_);
    --inside_;
    return true;
  }

  /// No call gets in from now on; the ones inside go on.
  void close() {
    std::lock_guard lock(lock_);
    closed_ = true;
  }

  bool closed() const {
    std::lock_guard lock(lock_);
    return closed_;
  }

  /// True when no call is inside.
  bool idle() const {
    std::lock_guard lock(lock_);
    return inside_ == 0;
  }

 private:
  mutable std::mutex lock_;
  bool closed_ = false;
  uint32_t inside_ = 0;
};

}  // namespace qrv::engine
