/*
 * Gives windows numbered messages, timers and a stacking order, all served on one user-interface
 * thread. Other threads put posts, sends and calls into the queue; `dispatchPending` hands them to
 * their windows and then fires the due timers. The window table, the timers and the registered
 * names each have their own mutex, and none is held while a handler runs, so a handler may call
 * back into this class. Windows are kept by handle and looked up again at delivery, because one
 * may go while its messages are still queued.
 */
#include "framework/application.h"

#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/notify_area.h"
#include "framework/window.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace qrv::framework {

// The constructing thread becomes the user-interface thread that `onUiThread` tests for. A trace
// is optional, whereas the clock and the desktop are dereferenced here and must be given.
Application::Application(const ApplicationOptions& options)
    : clock_(*options.clock),
      trace_(options.trace),
      desktop_(*options.desktop),
      resources_(options.resources),
      language_(options.language),
      loopKind_(options.loop),
      uiThread_(std::this_thread::get_id()),
      queue_(*options.clock) {
  // The Qt loop has to be woken through a hook when an item is queued; the clock loop is handed
  // the queue's ready event instead.
  if (loopKind_ == LoopKind::Qt) {
    auto qt = std::make_unique<QtLoop>(clock_, static_cast<LoopDispatcher&>(*this));
    QtLoop* raw = qt.get();
    queue_.setWakeHook([raw] { raw->wake(); });
    loop_ = std::move(qt);
  } else {
    loop_ = std::make_unique<ClockLoop>(clock_, queue_.readyEvent(), static_cast<LoopDispatcher&>(*this));
  }
  messageBoxes_ = std::make_unique<MessageBoxes>(*this);
  notifyArea_ = std::make_unique<NotifyArea>(*this, options.useSystemTray);
  menus_ = std::make_unique<MenuTracker>(*this);
}

Application::~Application() {
  // The hook holds a bare pointer to the Qt loop, so it is removed before anything is torn down.
  queue_.setWakeHook({});
  notifyArea_.reset();
  // Windows still alive belong to their owners; only the queue is settled here, so no
  // sender waits for ever on a user-interface thread that is gone.
  drainQueue();
}

void Application::traceLine(std::string_view channel, std::string_view text) const {
  if (trace_) trace_->add(channel, text);
}

// The call is queued even when made on the user-interface thread, so `f` never runs inside
// `postCall`.
void Application::postCall(std::function<void()> f) {
  QueueItem item;
  item.kind = QueueItem::Kind::Call;
  item.call = std::move(f);
  queue_.put(std::move(item));
}

bool Application::post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  {
    std::lock_guard lk(windowMutex_);
    // Only tells whether the window exists now. It may be gone by the time the item is taken, so
    // true means queued, not handled.
    if (windows_.find(window) == windows_.end()) return false;
  }
  QueueItem item;
  item.kind = QueueItem::Kind::Post;
  item.window = window;
  item.message = message;
  item.wParam = wParam;
  item.lParam = lParam;
  queue_.put(std::move(item));
  return true;
}

std::string Application::describeSend(WindowHandle window, uint32_t message) const {
  char text[96];
  std::snprintf(text, sizeof text, "send of message 0x%04X to window %u on the user-interface thread",
                message, window);
  return text;
}

LResult Application::send(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // Handled directly on the user-interface thread: queueing the item and waiting would block the
  // one thread that could answer it. From other threads the call returns only once the item is
  // settled.
  if (onUiThread()) {
    Window* w = fromHandle(window);
    return w ? dispatch(*w, message, wParam, lParam) : 0;
  }
  {
    std::lock_guard lk(windowMutex_);
    if (windows_.find(window) == windows_.end()) return 0;
  }
  QueueItem item;
  item.kind = QueueItem::Kind::Send;
  item.window = window;
  item.message = message;
  item.wParam = wParam;
  item.lParam = lParam;
  return queue_.putAndWait(std::move(item), describeSend(window, message));
}

void Application::postQuit(int code) {
  if (onUiThread()) {
    loop_->quit(code);
    return;
  }
  // From another thread the quit takes its place behind the items already queued.
  postCall([this, code] { loop_->quit(code); });
}

uint32_t Application::registerMessage(const std::string& name) {
  std::lock_guard lk(registeredMutex_);
  auto it = registered_.find(name);
  if (it != registered_.end()) return it->second;
  // Names are only added, so the count gives a fresh number: the first name gets
  // `kFirstRegisteredMessage`, the third that plus 2.
  const auto number = static_cast<uint32_t>(kFirstRegisteredMessage + registered_.size());
  registered_.emplace(name, number);
  return number;
}

void Application::broadcast(uint32_t message, WParam wParam, LParam lParam) {
  // The handles are copied because `post` locks `windowMutex_` itself. A window that goes in
  // between just makes its `post` return false.
  std::vector<WindowHandle> targets;
  {
    std::lock_guard lk(windowMutex_);
    targets = zOrder_;
  }
  for (WindowHandle h : targets) post(h, message, wParam, lParam);
}

LResult Application::dispatch(Window& window, uint32_t message, WParam wParam, LParam lParam) {
  // A handler registered for the message takes precedence, and `onMessage` is then not called.
  auto it = window.handlers_.find(message);
  if (it != window.handlers_.end()) {
    auto handler = it->second;  // the handler may replace itself
    return handler(wParam, lParam);
  }
  return window.onMessage(message, wParam, lParam);
}

void Application::handle(QueueItem& item) {
  switch (item.kind) {
    case QueueItem::Kind::Call:
      if (item.call) item.call();
      break;
    case QueueItem::Kind::Post:
    case QueueItem::Kind::Send: {
      Window* w = fromHandle(item.window);
      const LResult r = w ? dispatch(*w, item.message, item.wParam, item.lParam) : 0;
      // The result is stored before `done` is set, since the sender may read it as soon as it
      // wakes. A vanished window gives 0 and still releases its sender.
      if (item.result) *item.result = r;
      break;
    }
  }
  if (item.done) item.done->set();
}

void Application::dispatchPending() {
  // One item at a time from the queue itself, so a modal loop started by a handler
  // goes on with the items behind it. Items queued meanwhile wait for the next round,
  // so a window that posts to itself cannot starve the timers.
  for (size_t n = queue_.size(); n > 0; --n) {
    QueueItem item;
    // The queue can be shorter than counted, because a modal loop inside a handler may have taken
    // items already.
    if (!queue_.takeOne(&item)) break;
    handle(item);
  }
  fireDueTimers();
}

void Application::drainQueue() {
  // Queued work is dropped without being run; senders are only released, with no result written.
  for (auto& item : queue_.takeAll()) {
    if (item.done) item.done->set();
  }
}

// ---- Loop

int Application::run() { return loop_->run(); }

bool Application::runFor(uint64_t ms) {
  // The empty condition leaves the deadline or a quit to end the loop. The return value tells
  // which: false means quitting.
  loop_->runUntil({}, clock_.monotonicMs() + ms);
  return !loop_->quitting();
}

bool Application::runModal(const std::function<bool()>& done) {
  return loop_->runUntil(done, std::nullopt);
}

bool Application::runModalFor(const std::function<bool()>& done, uint64_t ms) {
  return loop_->runUntil(done, clock_.monotonicMs() + ms);
}

// ---- Timers

bool Application::setTimer(WindowHandle window, uint32_t id, uint32_t ms) {
  {
    std::lock_guard lk(windowMutex_);
    if (windows_.find(window) == windows_.end()) return false;
  }
  {
    std::lock_guard lk(timerMutex_);
    // The system raises a period below 10 ms to 10 ms; keep it at least 1 so time moves.
    const uint32_t period = std::max<uint32_t>(ms, 1);
    // Setting an existing timer replaces it: the period starts again from now and it gets a new
    // place among timers due together.
    timers_[{window, id}] = Timer{period, clock_.monotonicMs() + period, timerSequence_++};
  }
  // The loop may be waiting for a later timer or none at all, so it has to look at the due times
  // again.
  loop_->wake();
  return true;
}

bool Application::killTimer(WindowHandle window, uint32_t id) {
  std::lock_guard lk(timerMutex_);
  return timers_.erase({window, id}) > 0;
}

void Application::killTimersOf(WindowHandle window) {
  std::lock_guard lk(timerMutex_);
  for (auto it = timers_.begin(); it != timers_.end();) {
    // `erase` returns the following entry, so the iterator stays valid while the map is being
    // thinned out.
    it = it->first.first == window ? timers_.erase(it) : std::next(it);
  }
}

std::optional<uint64_t> Application::nextTimerDue() {
  std::lock_guard lk(timerMutex_);
  std::optional<uint64_t> due;
  for (const auto& [key, t] : timers_) {
    if (!due || t.due < *due) due = t.due;
  }
  return due;
}

void Application::fireDueTimers() {
  struct Due {
    uint64_t due;
    uint64_t sequence;
    WindowHandle window;
    uint32_t id;
  };
  // Due timers are collected under the lock and dispatched after it is released, so a handler can
  // set or kill timers.
  std::vector<Due> due;
  const uint64_t now = clock_.monotonicMs();
  {
    std::lock_guard lk(timerMutex_);
    for (auto& [key, t] : timers_) {
      if (t.due > now) continue;
      due.push_back({t.due, t.sequence, key.first, key.second});
      // Periods are kept exactly; a timer that fell behind (a long handler, a modal loop
      // elsewhere) fires once and starts again from now, as the system coalesces them.
      t.due += t.period;
      // With period 100 and due time 1000, firing at 1030 gives 1100 next. Firing at 1250 finds
      // 1100 already past and gives 1350, so missed periods are not made up.
      if (t.due <= now) t.due = now + t.period;
    }
  }
  // The earliest due goes first; among equals, the one set first.
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
  });
  for (const Due& d : due) {
    {
      std::lock_guard lk(timerMutex_);
      // An earlier handler in this same batch may have killed the timer or closed its window.
      if (timers_.find({d.window, d.id}) == timers_.end()) continue;  // killed meanwhile
    }
    if (Window* w = fromHandle(d.window)) dispatch(*w, kWmTimer, d.id, 0);
  }
}

// ---- Windows

WindowHandle Application::registerWindow(Window& window, bool topLevel) {
  std::lock_guard lk(windowMutex_);
  // Handles count up and are not given out again here, so a stale one does not reach a newer
  // window. New top-level windows go to the front of the order.
  const WindowHandle h = nextHandle_++;
  windows_.emplace(h, &window);
  if (topLevel) zOrder_.insert(zOrder_.begin(), h);
  return h;
}

void Application::unregisterWindow(Window& window) {
  const WindowHandle h = window.handle();
  {
    std::lock_guard lk(windowMutex_);
    windows_.erase(h);
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), h), zOrder_.end());
  }
  // Capture is dropped without `onCaptureLost`, as the window is going. The timers go last, after
  // `windowMutex_` is released.
  if (foreground_ == h) foreground_ = 0;
  if (capture_ == h) capture_ = 0;
  killTimersOf(h);
}

void Application::raise(WindowHandle handle) {
  std::lock_guard lk(windowMutex_);
  auto it = std::find(zOrder_.begin(), zOrder_.end(), handle);
  if (it == zOrder_.end()) return;
  zOrder_.erase(it);
  zOrder_.insert(zOrder_.begin(), handle);
}

void Application::setCaptureHandle(WindowHandle handle) {
  const WindowHandle old = capture_;
  // Updated before the old window is told, so its handler already sees the new owner. Setting the
  // same handle again tells nobody.
  capture_ = handle;
  if (old != 0 && old != handle) {
    if (Window* w = fromHandle(old)) w->onCaptureLost();
  }
}

Window* Application::fromHandle(WindowHandle handle) const {
  std::lock_guard lk(windowMutex_);
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<Window*> Application::topLevelWindows() const {
  std::lock_guard lk(windowMutex_);
  std::vector<Window*> out;
  // `at` relies on each handle in the order being in the table too; registering and unregistering
  // change both under one lock.
  for (WindowHandle h : zOrder_) out.push_back(windows_.at(h));
  return out;
}

Window* Application::findWindow(const std::string& className, const std::optional<std::string>& title,
                                WindowHandle after) {
  return call([&]() -> Window* {
    const std::vector<Window*> all = topLevelWindows();
    auto it = all.begin();
    // The search starts behind `after`, so passing the last match finds the next one; an unknown
    // handle ends it with null. An empty class name matches any class, but an empty title matches
    // only an empty title.
    if (after != 0) {
      it = std::find_if(all.begin(), all.end(), [after](Window* w) { return w->handle() == after; });
      if (it == all.end()) return nullptr;
      ++it;
    }
    for (; it != all.end(); ++it) {
      Window* w = *it;
      if (!className.empty() && w->className() != className) continue;
      if (title && w->title() != *title) continue;
      return w;
    }
    return nullptr;
  });
}

Window* Application::windowFromPoint(Point screen) const {
  QWidget* widget = QApplication::widgetAt(screen.x, screen.y);
  // Climbs from the innermost widget to the nearest host whose sink is a `Window`, so a point on a
  // plain child control finds the window around it.
  for (; widget != nullptr; widget = widget->parentWidget()) {
    auto* host = dynamic_cast<HostBase*>(widget);
    if (auto* w = host ? dynamic_cast<Window*>(host->sink) : nullptr) return w;
  }
  return nullptr;
}

Point Application::cursorPosition() const {
  const QPoint p = QCursor::pos();
  return Point{p.x(), p.y()};
}

}  // namespace qrv::framework
