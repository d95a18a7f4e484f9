#pragma once
// The message loop: one interface, two drivers. ClockLoop runs on the platform clock (real
// or virtual) and pumps Qt between platform waits; it serves tests and the headless
// runner. QtLoop is Qt's own event loop on real time for interactive use. Both dispatch
// the user-interface queue and the window timers through a LoopDispatcher, and both run
// nested (modal) loops.

#include "platform/clock.h"
#include "platform/sync.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QTimer;
class QObject;

namespace qrv::framework {

/// What a loop drives; the Application implements it.
class LoopDispatcher {
 public:
  virtual ~LoopDispatcher() = default;
  /// Handles every queued item and every due timer once; Qt's events are pumped by the
  /// driver around it. Runs on the user-interface thread.
  virtual void dispatchPending() = 0;
  /// The clock time (monotonic ms) at which the earliest window timer is due, if any.
  virtual std::optional<uint64_t> nextTimerDue() = 0;
};

/// The driver interface. All calls on the user-interface thread, except wake().
class LoopDriver {
 public:
  virtual ~LoopDriver() = default;
  /// Runs until quit() and returns its exit code.
  virtual int run() = 0;
  /// Runs until `done` is true (checked after every dispatch), quit() is called, or the
  /// clock reaches `deadlineMs` (monotonic ms; nullopt for none). True when `done` ended it.
  /// Nests: a modal loop is a runUntil inside another.
  virtual bool runUntil(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) = 0;
  /// Ends run() with `code` and every nested loop with it (any thread via Application).
  virtual void quit(int code) = 0;
  /// True once quit() was called.
  virtual bool quitting() const = 0;
  /// The code quit() was given (0 before).
  virtual int exitCode() const = 0;
  /// Makes the loop look at its queue and timers soon (any thread).
  virtual void wake() = 0;
};

/// Our loop on the platform clock. Waits on the queue's ready event with the time-out of
/// the next timer or deadline, so virtual time moves while the user-interface thread idles.
/// On the real clock the wait is capped (`realTimeSliceMs`) so Qt's input keeps flowing.
class ClockLoop final : public LoopDriver {
 public:
  /// `readyEvent` is the queue's event; both it and `dispatcher` outlive the loop.
  ClockLoop(platform::Clock& clock, platform::Event& readyEvent, LoopDispatcher& dispatcher,
            uint32_t realTimeSliceMs = 10);
  int run() override;
  bool runUntil(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) override;
  void quit(int code) override;
  bool quitting() const override { return quitting_; }
  int exitCode() const override { return exitCode_; }
  void wake() override {}

 private:
  void pumpOnce();
  bool loop(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs);
  uint32_t waitTimeout(std::optional<uint64_t> deadlineMs);

  platform::Clock& clock_;
  platform::Event& ready_;
  LoopDispatcher& dispatcher_;
  uint32_t slice_;
  bool quitting_ = false;
  int exitCode_ = 0;
  int depth_ = 0;
};

/// Qt's event loop on real time. Queue items arrive as queued calls; the window timers
/// are one precise QTimer set to the next due time.
class QtLoop final : public LoopDriver {
 public:
  QtLoop(platform::Clock& clock, LoopDispatcher& dispatcher);
  ~QtLoop() override;
  int run() override;
  bool runUntil(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) override;
  void quit(int code) override;
  bool quitting() const override { return quitting_; }
  int exitCode() const override { return exitCode_; }
  void wake() override;

 private:
  struct Nested;
  void pump();
  void rearmTimer();

  platform::Clock& clock_;
  LoopDispatcher& dispatcher_;
  std::unique_ptr<QObject> context_;
  QTimer* timer_ = nullptr;  // child of context_
  std::vector<Nested*> nested_;
  bool quitting_ = false;
  int exitCode_ = 0;
};

}  // namespace qrv::framework
