/*
 * Keeps the user-interface thread working through two drivers. ClockLoop goes round by itself:
 * pump Qt and the dispatcher, test the end conditions, then sleep on the ready event until
 * something is due. QtLoop leaves the waiting to Qt and runs pump() from queued calls and one
 * timer. Modal loops nest as calls, counted in depth_ by the first and listed in nested_ by the
 * second. Nothing clears quitting_, so quit() is final in both.
 */
#include "framework/message_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace qrv::framework {

// ---- ClockLoop

ClockLoop::ClockLoop(platform::Clock& clock, platform::Event& readyEvent, LoopDispatcher& dispatcher,
                     uint32_t realTimeSliceMs)
    : clock_(clock), ready_(readyEvent), dispatcher_(dispatcher), slice_(realTimeSliceMs) {}

void ClockLoop::pumpOnce() {
  // Qt's own events first (paints, input), then ours, then Qt again so that what our
  // handlers posted to Qt is done before the thread waits. Widgets of destroyed windows
  // are deleted only at the outermost level, where no handler of theirs can be running.
  if (depth_ == 1) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  dispatcher_.dispatchPending();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint32_t ClockLoop::waitTimeout(std::optional<uint64_t> deadlineMs) {
  const uint64_t now = clock_.monotonicMs();
  std::optional<uint64_t> until = dispatcher_.nextTimerDue();
  // With now 1000, a timer due at 1250 and a deadline of 1100 the wait is 100, or 10 on the real
  // clock with a slice of 10.
  if (deadlineMs && (!until || *deadlineMs < *until)) until = deadlineMs;
  if (!until) return clock_.isVirtual() ? platform::kInfinite : slice_;  // nothing due: wait for the queue
  uint64_t timeout = *until > now ? *until - now : 0;
  if (!clock_.isVirtual()) timeout = std::min<uint64_t>(timeout, slice_);
  // Stays below kInfinite, so a far-off due time is not taken for an endless wait.
  return static_cast<uint32_t>(std::min<uint64_t>(timeout, platform::kInfinite - 1));
}

bool ClockLoop::runUntil(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) {
  ++depth_;
  const bool result = loop(done, deadlineMs);
  --depth_;
  return result;
}

bool ClockLoop::loop(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) {
  for (;;) {
    pumpOnce();
    // Tested before quit and deadline, so `done` wins a tie, and after a pump, so a deadline
    // already past still gets one round.
    if (done && done()) return true;
    if (quitting_) return false;
    if (deadlineMs && clock_.monotonicMs() >= *deadlineMs) return false;
    const uint32_t timeout = waitTimeout(deadlineMs);
    if (timeout > 0) ready_.wait(timeout);
  }
}

int ClockLoop::run() {
  runUntil({}, std::nullopt);
  return exitCode_;
}

void ClockLoop::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exitCode_ = code;
}

// ---- QtLoop

struct QtLoop::Nested {
  QEventLoop loop;
  const std::function<bool()>* done = nullptr;
  bool finished = false;
};

QtLoop::QtLoop(platform::Clock& clock, LoopDispatcher& dispatcher)
    : clock_(clock), dispatcher_(dispatcher), context_(std::make_unique<QObject>()) {
  timer_ = new QTimer(context_.get());
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] { pump(); });
}

QtLoop::~QtLoop() = default;

void QtLoop::wake() {
  // Queued, so pump() runs later on the context's own thread and not inside the caller.
  QMetaObject::invokeMethod(context_.get(), [this] { pump(); }, Qt::QueuedConnection);
}

void QtLoop::rearmTimer() {
  const std::optional<uint64_t> due = dispatcher_.nextTimerDue();
  if (!due) {
    timer_->stop();
    return;
  }
  const uint64_t now = clock_.monotonicMs();
  // QTimer takes an int: a longer time is cut, and pump() re-arms after the early firing.
  timer_->start(static_cast<int>(std::min<uint64_t>(*due > now ? *due - now : 0, 0x7FFFFFFF)));
}

void QtLoop::pump() {
  dispatcher_.dispatchPending();
  rearmTimer();
  for (Nested* n : nested_) {
    // Each level is tested, but an outer loop told to quit returns only once the inner ones have
    // unwound.
    if (!n->finished && ((n->done && *n->done && (*n->done)()) || quitting_)) {
      n->finished = true;
      n->loop.quit();
    }
  }
}

int QtLoop::run() {
  pump();
  // An exit() before exec() has no effect, so a quit during the first pump must be caught here.
  if (quitting_) return exitCode_;
  QCoreApplication::exec();
  return exitCode_;
}

bool QtLoop::runUntil(const std::function<bool()>& done, std::optional<uint64_t> deadlineMs) {
  Nested n;
  n.done = &done;
  nested_.push_back(&n);
  QTimer deadline;
  deadline.setSingleShot(true);
  if (deadlineMs) {
    const uint64_t now = clock_.monotonicMs();
    QObject::connect(&deadline, &QTimer::timeout, &n.loop, [&n] {
      n.finished = true;
      n.loop.quit();
    });
    deadline.start(static_cast<int>(*deadlineMs > now ? *deadlineMs - now : 0));
  }
  pump();
  // A loop.quit() before exec() would be lost as well; `finished` remembers it.
  if (!n.finished) n.loop.exec();
  nested_.erase(std::find(nested_.begin(), nested_.end(), &n));
  // Asked anew, so the result is true if `done` holds by now, even when the deadline ended the
  // loop.
  return done && done();
}

void QtLoop::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exitCode_ = code;
  for (Nested* n : nested_) {
    n->finished = true;
    n->loop.quit();
  }
  QCoreApplication::exit(code);
}

}  // namespace qrv::framework
