#pragma once
// Window: the framework's window with the system's rules. A window has a handle (a small
// number), a class name, a title, an owner or a parent, a rectangle, a show state and a
// placement, and it handles numbered messages. Windows belong to the user-interface
// thread: every operation called from another thread is sent there and waits, as on the
// system. The C++ object is owned by whoever made it (a member, a form's control list);
// destroy() ends the window itself (handle and Qt widget), not the object.

#include "framework/canvas.h"
#include "framework/geometry.h"
#include "framework/messages.h"
#include "framework/window_host.h"
#include "platform/desktop.h"

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qrv::framework {

class Application;
class Canvas;
class Window;

/// Window style bits used by the framework (the system's numbers).
inline constexpr uint32_t kWsPopup = 0x80000000u;
inline constexpr uint32_t kWsChild = 0x40000000u;
inline constexpr uint32_t kWsVisible = 0x10000000u;
inline constexpr uint32_t kWsDisabled = 0x08000000u;
inline constexpr uint32_t kWsCaption = 0x00C00000u;
inline constexpr uint32_t kWsSysMenu = 0x00080000u;
inline constexpr uint32_t kWsThickFrame = 0x00040000u;
inline constexpr uint32_t kWsMinimizeBox = 0x00020000u;  // on a top-level window
inline constexpr uint32_t kWsMaximizeBox = 0x00010000u;  // on a top-level window
inline constexpr uint32_t kWsTabStop = 0x00010000u;      // on a child
inline constexpr uint32_t kWsGroup = 0x00020000u;  // on a child: starts a group
/// Extended styles.
inline constexpr uint32_t kWsExTopmost = 0x00000008u;
inline constexpr uint32_t kWsExTransparent = 0x00000020u;
inline constexpr uint32_t kWsExToolWindow = 0x00000080u;
inline constexpr uint32_t kWsExLayered = 0x00080000u;
inline constexpr uint32_t kWsExNoActivate = 0x08000000u;

/// What create() needs. A top-level window with kWsCaption gets a title bar with the
/// boxes its kWsSysMenu (close), kWsMinimizeBox and kWsMaximizeBox bits name, and a fixed
/// size unless kWsThickFrame is set; kWsPopup without kWsCaption makes a window without
/// a frame.
struct CreateParams {
  std::string className;
  std::string title;
  Rect rect;                 ///< screen pixels for top-level windows, parent client pixels for children
  Window* parent = nullptr;  ///< a child window lives inside its parent
  WindowHandle owner = 0;    ///< a top-level window may have an owner
  uint32_t style = 0;        ///< kWs* bits (kWsVisible shows it at once)
  uint32_t exStyle = 0;      ///< kWsEx* bits
};

/// The window's placement as the system reports it.
struct WindowPlacement {
  ShowCommand showCmd = ShowCommand::Hide;  ///< the last show state (hidden until shown)
  Rect normalRect;                          ///< the rectangle in the normal state
};

class Window : public HostSink {
 public:
  /// A window of `app`, not yet created. `app` outlives the window.
  explicit Window(Application& app);
  /// Destroys the window if it still exists. By then a subclass's part is gone, so its
  /// onDestroy does not run: a subclass that needs it calls destroy() in its destructor.
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Makes the window: registers a handle, builds the Qt widget (makeWidget), sends
  /// kWmCreate (onCreate). False when it exists already or the parent does not exist.
  bool create(const CreateParams& params);
  /// Destroys the window and its children (children first): kWmDestroy, timers killed,
  /// handle released, widget deleted. Nothing when it does not exist.
  void destroy();

  bool exists() const { return handle_ != 0; }
  WindowHandle handle() const { return handle_; }
  Application& app() const { return app_; }
  const std::string& className() const { return className_; }
  uint32_t style() const { return style_; }
  uint32_t exStyle() const { return exStyle_; }
  void setStyle(uint32_t style) { style_ = style; }

  std::string title() const;
  void setTitle(const std::string& title);

  /// The window's rectangle: screen pixels for a top-level window, parent client pixels
  /// for a child.
  Rect rect() const;
  /// The rectangle in screen pixels.
  Rect screenRect() const;
  /// Moves and sizes the window.
  void move(const Rect& rect);

  /// Applies a show command; true when the window was visible before (as the system).
  bool show(ShowCommand cmd);
  WindowPlacement placement() const;
  /// Visible: its own flag and every parent's.
  bool visible() const;
  void enable(bool on);
  bool enabled() const;
  /// Brings the window to the top of the z-order and makes it the foreground window.
  void setForeground();
  void setTopmost(bool on);
  bool topmost() const;
  /// Makes the window layered with a constant alpha (0 to 255) over its whole picture.
  void setLayeredAlpha(uint8_t alpha);
  /// The constant alpha of a layered window; nullopt when not layered.
  std::optional<uint8_t> layeredAlpha() const;
  bool isToolWindow() const { return (exStyle_ & kWsExToolWindow) != 0; }

  Window* parent() const { return parent_; }
  WindowHandle owner() const { return owner_; }
  /// Children in creation order.
  const std::vector<Window*>& children() const { return children_; }
  /// The first child with command id `id`, searching depth first.
  Window* childById(int id) const;
  /// Command id of a child (its template id); 0 when none.
  int id() const { return id_; }
  void setId(int id) { id_ = id; }

  /// Asks for a repaint.
  void invalidate();
  /// The native window of this window on an X display, for a library that draws into
  /// it (made on first use); 0 when the windows are not on an X display (offscreen).
  unsigned long nativeWindowId();
  /// Puts a child window on top of its siblings, foreign native windows included (a
  /// library's window made inside this one's parent): the child gets a native window of
  /// its own for that. Nothing for a top-level window or when not on an X display.
  void raiseAboveSiblings();
  /// The window's present picture (its widget grabbed), e.g. for a fader.
  QImage snapshot() const;
  /// Takes and releases the mouse capture; the capture holder gets every mouse message.
  void setCapture();
  void releaseCapture();
  bool hasCapture() const;
  /// Gives the window the keyboard focus.
  void setFocus();
  /// The font the window's own text is drawn with.
  void setFont(const FontChoice& font);
  /// A tip shown while the mouse rests over the window; empty removes it.
  void setToolTip(const std::string& tip);
  /// A modal message box owned by this window (MessageBoxes::show); any thread.
  int messageBox(const std::string& text, const std::string& caption, uint32_t flags);

  // ---- Messages and timers (any thread)

  /// Queues a message for this window; false when it does not exist.
  bool post(uint32_t message, WParam wParam = 0, LParam lParam = 0);
  /// Handles a message on the user-interface thread and returns its result; a call
  /// from another thread waits until it is handled.
  LResult send(uint32_t message, WParam wParam = 0, LParam lParam = 0);
  /// Starts or restarts timer `id` with period `ms`; kWmTimer arrives every period.
  bool setTimer(uint32_t id, uint32_t ms);
  bool killTimer(uint32_t id);

  /// Installs a handler for one message number, tried before onMessage's own handling.
  void setHandler(uint32_t message, std::function<LResult(WParam, LParam)> handler);

  /// Handles one message (user-interface thread). The default routes kWmClose to
  /// onClose, kWmTimer to onTimer, kWmCommand to onCommand, and ignores the rest.
  virtual LResult onMessage(uint32_t message, WParam wParam, LParam lParam);

  /// The Qt widget (null before create()). For painting and tests; user-interface thread.
  QWidget* widget() const { return widget_.data(); }
  /// The widget children are placed in (a frame's client area below its menu bar).
  virtual QWidget* clientWidget() const { return widget_.data(); }

  /// Runs `f` on the user-interface thread and returns its result (waits when called
  /// from another thread).
  template <class F>
  auto onUi(F&& f) const -> decltype(f());

 protected:
  /// Builds the Qt widget under `parent` (null for a top-level window). The default is a
  /// plain widget. Subclasses make buttons, edits, lists.
  virtual QWidget* makeWidget(QWidget* parent);
  virtual void onCreate() {}
  virtual void onDestroy() {}
  /// Called after the handle is gone; the window may delete itself here.
  virtual void onFinalDestroy() {}
  virtual void onTimer(uint32_t /*id*/) {}
  /// WM_CLOSE: the default destroys the window.
  virtual void onClose() { destroy(); }
  /// WM_COMMAND from a menu (code 0), an accelerator or a child control; `from` is the
  /// control's handle (0 for menus). True when handled; the default handles nothing.
  virtual bool onCommand(uint16_t id, uint16_t code, WindowHandle from);
  /// True when the window paints itself through onPaint instead of Qt's own picture.
  virtual bool paintsItself() const { return false; }
  virtual void onPaint(Canvas& /*canvas*/) {}
  /// Mouse messages at client points; true consumes the message.
  virtual bool onMouse(uint32_t /*message*/, Point /*client*/) { return false; }
  virtual void onFocus(bool /*gained*/) {}
  /// A key the focused child did not take; true consumes it.
  virtual bool onKey(QKeyEvent& /*key*/) { return false; }
  /// Visibility changed through show().
  virtual void onShowChanged(bool /*visible*/) {}
  /// The mouse capture went to another window or was released (WM_CAPTURECHANGED).
  virtual void onCaptureLost() {}
  /// enable() changed the window's state.
  virtual void onEnableChanged(bool /*enabled*/) {}
  /// The window text changed through setTitle(); a control puts it into its widget.
  virtual void onTextChanged() {}
  /// Keeps a text the user typed as the window text (no onTextChanged).
  void storeTitle(std::string text) { title_ = std::move(text); }
  /// Sends WM_COMMAND (id, code) from this control to its parent.
  void notifyParent(uint16_t code);

  // HostSink
  bool hostPaint(QWidget& widget) override;
  bool hostMouse(uint32_t message, QPoint pos) override;
  void hostFocus(bool gained) override;
  void hostClose() override;
  bool hostKey(QKeyEvent& key) override;
  void hostStateChanged(Qt::WindowStates states) override;
  void hostGeometry(const QRect& geometry) override;
  void hostGone() override;

 private:
  friend class Application;
  void applyShow(ShowCommand cmd);
  void applyFlags();
  /// Makes an owned window the transient window of its owner's (it stays above it).
  void keepAboveOwner();
  void detachFromParent();

  Application& app_;
  WindowHandle handle_ = 0;
  std::string className_;
  std::string title_;
  Rect rect_;
  Rect normalRect_;
  Window* parent_ = nullptr;
  WindowHandle owner_ = 0;
  uint32_t style_ = 0;
  uint32_t exStyle_ = 0;
  int id_ = 0;
  bool shown_ = false;
  ShowCommand showCmd_ = ShowCommand::Hide;
  uint8_t alpha_ = 255;
  bool destroying_ = false;
  std::vector<Window*> children_;
  std::map<uint32_t, std::function<LResult(WParam, LParam)>> handlers_;
  QPointer<QWidget> widget_;
};

}  // namespace qrv::framework

#include "framework/application.h"

template <class F>
auto qrv::framework::Window::onUi(F&& f) const -> decltype(f()) {
  return app_.call(std::forward<F>(f));
}
