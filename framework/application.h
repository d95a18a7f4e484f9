#pragma once
// Application: the user-interface thread's context. It owns the message queue, the window
// timers, the loop driver, the table of window handles and the program-wide window
// services (message boxes, menus, notification area), and it hands the platform ports
// (clock, trace, desktop) and the resources to the windows. Made on the thread that owns
// the QApplication; that thread is the user-interface thread. Nothing here is global:
// every window reaches its Application through Window::app().

#include "framework/geometry.h"
#include "framework/message_loop.h"
#include "framework/message_queue.h"
#include "framework/messages.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/trace.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace qrv::framework {

class Window;
class ResourceTable;
class MessageBoxes;
class NotifyArea;
class MenuTracker;

/// Which loop drives the user-interface thread.
enum class LoopKind {
  Clock,  ///< our loop on the platform clock (tests, headless runs; real or virtual time)
  Qt,     ///< Qt's own loop (interactive use; real time only)
};

/// What an Application is made from. The pointed-to objects outlive the Application.
struct ApplicationOptions {
  platform::Clock* clock = nullptr;
  platform::Trace* trace = nullptr;          ///< may be null: nothing is traced
  platform::Desktop* desktop = nullptr;      ///< screen metrics (a QtDesktop or a simulated one)
  const ResourceTable* resources = nullptr;  ///< may be null: no resources
  uint16_t language = 1033;                  ///< 1042 Korean, else English
  LoopKind loop = LoopKind::Clock;
  bool useSystemTray = false;                ///< show tray records through Qt's tray icon
};

class Application : private LoopDispatcher {
 public:
  /// Handles what is queued for the user-interface thread now (sent messages, calls,
  /// posts, due timers), even while the loop is ending: a thread the user-interface
  /// thread waits for may itself be waiting on such a call. User-interface thread.
  void handleQueued() { dispatchPending(); }

  /// Needs a QApplication on the calling thread, which becomes the user-interface thread.
  explicit Application(const ApplicationOptions& options);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  platform::Clock& clock() const { return clock_; }
  platform::Desktop& desktop() const { return desktop_; }
  /// Null when the application was made without a trace.
  platform::Trace* trace() const { return trace_; }
  /// Adds a trace line when a trace exists.
  void traceLine(std::string_view channel, std::string_view text) const;
  const ResourceTable* resources() const { return resources_; }
  uint16_t language() const { return language_; }
  bool korean() const { return language_ == 1042; }
  MessageBoxes& messageBoxes() { return *messageBoxes_; }
  NotifyArea& notifyArea() { return *notifyArea_; }
  MenuTracker& menus() { return *menus_; }

  // ---- Threads

  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  /// Runs `f` on the user-interface thread and returns its result; from another thread
  /// the caller waits (a platform wait) until the user-interface thread has run it.
  template <class F>
  auto call(F&& f) -> decltype(f());
  /// Queues `f` for the user-interface thread without waiting.
  void postCall(std::function<void()> f);
  /// How many messages and calls were ever queued for the user-interface thread (from
  /// any thread): what wakes it besides its timers and the window system.
  uint64_t queuedCount() const { return queue_.putCount(); }

  // ---- Messages (any thread)

  /// Queues a message; false when the window does not exist.
  bool post(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);
  /// Handles a message on the user-interface thread and returns its result; 0 when the
  /// window does not exist. From another thread it waits.
  LResult send(WindowHandle window, uint32_t message, WParam wParam = 0, LParam lParam = 0);
  /// Ends run() (and every modal loop) with `code`.
  void postQuit(int code);
  /// The number of a named message, the same for the same name (from 0xC000).
  uint32_t registerMessage(const std::string& name);
  /// Posts a message to every top-level window.
  void broadcast(uint32_t message, WParam wParam = 0, LParam lParam = 0);

  // ---- Loop (user-interface thread)

  /// Runs until postQuit; returns its code.
  int run();
  /// Runs the loop for `ms` of clock time (virtual in tests), then returns. False when a
  /// quit ended it early.
  bool runFor(uint64_t ms);
  /// Runs a nested loop until `done` is true; false when a quit ended it.
  bool runModal(const std::function<bool()>& done);
  /// Runs a nested loop until `done` or `ms` of clock time passed; true when `done` ended it.
  bool runModalFor(const std::function<bool()>& done, uint64_t ms);
  bool quitting() const { return loop_->quitting(); }
  /// The code postQuit was given (0 before).
  int exitCode() const { return loop_->exitCode(); }
  /// Makes the loop look at its queue, timers and modal conditions soon (any thread).
  void wake() { loop_->wake(); }
  LoopKind loopKind() const { return loopKind_; }

  // ---- Timers (any thread)

  bool setTimer(WindowHandle window, uint32_t id, uint32_t ms);
  bool killTimer(WindowHandle window, uint32_t id);

  // ---- Windows (user-interface thread)

  /// The window of a handle, or null.
  Window* fromHandle(WindowHandle handle) const;
  /// Top-level windows, topmost first (the z-order).
  std::vector<Window*> topLevelWindows() const;
  /// The first top-level window in z-order whose class and title match; an empty class or
  /// a null title matches any. `after` starts the search after that window (0: from the top).
  Window* findWindow(const std::string& className, const std::optional<std::string>& title,
                     WindowHandle after = 0);
  /// The window under a screen point (deepest child), or null.
  Window* windowFromPoint(Point screen) const;
  WindowHandle foreground() const { return foreground_; }
  WindowHandle capture() const { return capture_; }
  /// Screen metrics: the full screen and the work area without the taskbar.
  Rect screenRect() const { return desktop_.screenRect(); }
  Rect workArea() const { return desktop_.workArea(); }
  /// The mouse cursor's position on the screen (where a tray menu opens).
  Point cursorPosition() const;

 protected:
  LResult dispatch(Window& window, uint32_t message, WParam wParam, LParam lParam);

 private:
  friend class Window;
  struct Timer {
    uint32_t period;
    uint64_t due;
    uint64_t sequence;
  };

  // LoopDispatcher
  void dispatchPending() override;
  std::optional<uint64_t> nextTimerDue() override;
  void fireDueTimers();
  void handle(QueueItem& item);
  std::string describeSend(WindowHandle window, uint32_t message) const;
  void drainQueue();

  // For Window
  WindowHandle registerWindow(Window& window, bool topLevel);
  void unregisterWindow(Window& window);
  void raise(WindowHandle handle);
  void setForegroundHandle(WindowHandle handle) { foreground_ = handle; }
  void setCaptureHandle(WindowHandle handle);
  void killTimersOf(WindowHandle window);

  platform::Clock& clock_;
  platform::Trace* trace_;
  platform::Desktop& desktop_;
  const ResourceTable* resources_;
  uint16_t language_;
  LoopKind loopKind_;
  std::thread::id uiThread_;
  MessageQueue queue_;
  std::unique_ptr<LoopDriver> loop_;

  std::mutex timerMutex_;
  std::map<std::pair<WindowHandle, uint32_t>, Timer> timers_;
  uint64_t timerSequence_ = 0;

  // Read by any thread under windowMutex_ (existence checks for post); changed on the
  // user-interface thread only.
  mutable std::mutex windowMutex_;
  std::map<WindowHandle, Window*> windows_;
  std::vector<WindowHandle> zOrder_;  // top-level windows, topmost first
  WindowHandle nextHandle_ = 0x10;
  WindowHandle foreground_ = 0;
  WindowHandle capture_ = 0;

  std::mutex registeredMutex_;
  std::map<std::string, uint32_t> registered_;

  std::unique_ptr<MessageBoxes> messageBoxes_;
  std::unique_ptr<NotifyArea> notifyArea_;
  std::unique_ptr<MenuTracker> menus_;
};

template <class F>
auto Application::call(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (onUiThread()) return f();
  QueueItem item;
  item.kind = QueueItem::Kind::Call;
  const std::string what = "a call on the user-interface thread";
  if constexpr (std::is_void_v<R>) {
    item.call = [&f] { f(); };
    queue_.putAndWait(std::move(item), what);
  } else {
    std::optional<R> out;
    item.call = [&f, &out] { out.emplace(f()); };
    queue_.putAndWait(std::move(item), what);
    if (!out) return R{};
    return std::move(*out);
  }
}

}  // namespace qrv::framework
