/*
 * Gives a system-style window (handle, style bits, messages, show commands) a QWidget to appear
 * as. The object's own fields, such as rect_, style_, shown_ and showCmd_, are the record that the
 * getters answer from; setters change the record first and then make the widget follow. In the
 * other direction the host functions bring the widget's paint, input, close, state and geometry
 * events back into hooks, messages and those fields. Work on this state goes through onUi.
 * create() must come before a window can be shown, and destroy() takes owned windows and children
 * down with it.
 */
#include "framework/window.h"

#include "framework/canvas.h"
#include "framework/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qrv::framework {

namespace {
QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
// Uses x + width because QRect::right() is one less: QRect(10, 20, 100, 50) becomes Rect{10, 20,
// 110, 70}, while right() would say 109.
Rect fromQRect(const QRect& r) { return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
}  // namespace

Window::Window(Application& app) : app_(app) {}

Window::~Window() {
  // The subclass part is already gone here, so its overrides of the hooks that destroy() calls no
  // longer run. A subclass that relies on them must be destroyed earlier.
  if (exists()) onUi([this] { destroy(); });
}

QWidget* Window::makeWidget(QWidget* parent) { return new WidgetHost<QWidget>(this, parent); }

bool Window::create(const CreateParams& p) {
  return onUi([&]() -> bool {
    // A window can't be created twice without a destroy() between, nor inside a parent that does
    // not exist; either case returns false before a field is changed.
    if (exists()) return false;
    if (p.parent && !p.parent->exists()) return false;
    className_ = p.className;
    title_ = p.title;
    rect_ = p.rect;
    normalRect_ = p.rect;
    parent_ = p.parent;
    // A window has a parent or an owner, not both: when a parent is given, the owner in the
    // parameters is ignored.
    owner_ = p.parent ? 0 : p.owner;
    // Visibility is kept in shown_, not in the style. The bit is read from the parameters again at
    // the end, so the window first shows after onCreate() has run.
    style_ = p.style & ~kWsVisible;
    exStyle_ = p.exStyle;
    handle_ = app_.registerWindow(*this, parent_ == nullptr);
    // An owned window is a top-level window of its own, never a Qt child of its owner's
    // widget: a Qt child would follow its owner's enabled state, and a modal dialog
    // disables its owner. It stays above its owner as the owner's transient window.
    QWidget* parentWidget = parent_ ? parent_->clientWidget() : nullptr;
    widget_ = makeWidget(parentWidget);
    widget_->setGeometry(toQRect(rect_));
    if (!parent_) widget_->setWindowTitle(QString::fromStdString(title_));
    if (style_ & kWsDisabled) widget_->setEnabled(false);
    // A layered window starts opaque. This has to precede applyFlags(), which turns alpha_ into
    // the widget's opacity.
    if (exStyle_ & kWsExLayered) alpha_ = 255;
    applyFlags();
    // An explicit hide keeps Qt from showing a new child along with its parent while shown_ is
    // still false.
    widget_->setVisible(false);
    // Appending keeps children_ in order of creation, which childById() and the teardown in
    // destroy() depend on.
    if (parent_) parent_->children_.push_back(this);
    app_.dispatch(*this, kWmCreate, 0, 0);
    onCreate();
    if (p.style & kWsVisible) show(parent_ ? ShowCommand::Show : ShowCommand::Normal);
    return true;
  });
}

// Rebuilds the Qt flags of a top-level window from the style bits as a whole, so a caller changes
// the bits first and then calls this. A child window has no such flags and is left alone.
void Window::applyFlags() {
  if (!widget_ || parent_) return;
  Qt::WindowFlags flags = Qt::Window;
  if ((style_ & kWsPopup) && !(style_ & kWsCaption)) {
    flags = Qt::Window | Qt::FramelessWindowHint;
  } else if (style_ & kWsCaption) {
    flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style_ & kWsSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style_ & kWsMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style_ & kWsMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (exStyle_ & kWsExToolWindow) flags |= Qt::Tool;
  if (exStyle_ & kWsExTopmost) flags |= Qt::WindowStaysOnTopHint;
  if (exStyle_ & kWsExNoActivate) flags |= Qt::WindowDoesNotAcceptFocus;
  // Changing the flags hides a visible widget, so its visibility is read beforehand and the widget
  // is shown again below.
  const bool wasVisible = widget_->isVisible();
  widget_->setWindowFlags(flags);
  widget_->setAttribute(Qt::WA_TransparentForMouseEvents, (exStyle_ & kWsExTransparent) != 0);
  if (exStyle_ & kWsExLayered) widget_->setWindowOpacity(alpha_ / 255.0);
  // Without a sizing border, the fixed size keeps the user from resizing the window; move() has to
  // renew it for each new size.
  if ((style_ & kWsCaption) && !(style_ & kWsThickFrame)) widget_->setFixedSize(rect_.width(), rect_.height());
  if (wasVisible) widget_->show();
}

void Window::detachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  // Finds nothing to erase if the parent's teardown has already dropped this window. parent_ stays
  // set; destroy() clears it later.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
}

void Window::destroy() {
  onUi([this] {
    if (!exists() || destroying_) return;
    // Stops re-entry: a handler of the destroy message, or an owner or parent being torn down, may
    // call destroy() on this window again.
    destroying_ = true;
    // Traced here because this path clears shown_ itself, without show() and its trace line.
    if (shown_ && !parent_) app_.traceLine("window", "hide " + className_ + " \"" + title_ + "\"");
    app_.dispatch(*this, kWmDestroy, 0, 0);
    onDestroy();
    // Owned windows go with their owner, then the children, last made first, as the
    // system tears a window down.
    for (Window* w : app_.topLevelWindows()) {
      // Owned windows are found by this window's handle, so they must go before handle_ is set to
      // 0.
      if (w != this && w->owner_ == handle_) w->destroy();
    }
    while (!children_.empty()) {
      Window* child = children_.back();
      child->destroy();
      // A child that is already being destroyed returns at once and stays in the list, for example
      // when its destroy handler destroys this parent. Dropping it here keeps the loop from
      // running forever.
      if (!children_.empty() && children_.back() == child) children_.pop_back();
    }
    detachFromParent();
    app_.unregisterWindow(*this);
    handle_ = 0;
    shown_ = false;
    showCmd_ = ShowCommand::Hide;
    if (widget_) {
      // A subclass may build its widget without a host; then there is no sink to cut.
      if (auto* host = dynamic_cast<HostBase*>(widget_.data())) host->sink = nullptr;
      widget_->hide();
      // Deletion waits for the event loop, since destroy() may have been called from one of this
      // widget's own event handlers.
      widget_->deleteLater();
      widget_.clear();
    }
    parent_ = nullptr;
    destroying_ = false;
    handlers_.clear();
    // Runs last, when the handle, widget, parent and handlers are gone; this body touches no
    // member after it.
    onFinalDestroy();
  });
}

std::string Window::title() const {
  return onUi([this] { return title_; });
}

void Window::setTitle(const std::string& title) {
  onUi([&] {
    title_ = title;
    if (widget_ && !parent_) widget_->setWindowTitle(QString::fromStdString(title));
    if (widget_) onTextChanged();
  });
}

Rect Window::rect() const {
  return onUi([this] { return rect_; });
}

Rect Window::screenRect() const {
  return onUi([this] {
    Rect r = rect_;
    for (Window* p = parent_; p != nullptr; p = p->parent_) {
      // A child's rectangle is relative to its parent, so each ancestor's origin is added. A child
      // at {5, 5, 25, 15} in a parent placed at (100, 200) gives {105, 205, 125, 215}.
      const Rect pr = p->rect_;
      r.left += pr.left;
      r.right += pr.left;
      r.top += pr.top;
      r.bottom += pr.top;
    }
    return r;
  });
}

void Window::move(const Rect& rect) {
  onUi([&] {
    rect_ = rect;
    // While minimized or maximized, normalRect_ keeps the place to restore to, which placement()
    // reports.
    if (showCmd_ != ShowCommand::ShowMaximized && showCmd_ != ShowCommand::ShowMinimized &&
        showCmd_ != ShowCommand::Minimize && showCmd_ != ShowCommand::ShowMinNoActive) {
      normalRect_ = rect;
    }
    if (widget_) {
      // A window without a sizing border has a fixed size that only the program changes.
      if (!parent_ && (style_ & kWsCaption) && !(style_ & kWsThickFrame)) {
        // Must come before setGeometry(), which Qt would otherwise hold to the old fixed size.
        widget_->setFixedSize(rect.width(), rect.height());
      }
      widget_->setGeometry(toQRect(rect));
    }
  });
}

// Returns whether the window was shown before the call, not whether the command worked; false also
// when the window does not exist.
bool Window::show(ShowCommand cmd) {
  return onUi([&] {
    if (!exists()) return false;
    const bool wasShown = shown_;
    applyShow(cmd);
    // Minimizing or restoring a window that is already shown changes showCmd_ but brings no trace
    // line and no onShowChanged().
    if (wasShown != shown_) {
      if (!parent_) {
        app_.traceLine("window", std::string(shown_ ? "show " : "hide ") + className_ + " \"" + title_ + "\"");
      }
      onShowChanged(shown_);
    }
    return wasShown;
  });
}

void Window::applyShow(ShowCommand cmd) {
  QWidget* w = widget_.data();
  const bool activate = cmd != ShowCommand::NoActivate && cmd != ShowCommand::ShowNa &&
                        cmd != ShowCommand::ShowMinNoActive && cmd != ShowCommand::Hide &&
                        (exStyle_ & kWsExNoActivate) == 0;
  if (cmd == ShowCommand::Hide) {
    shown_ = false;
    if (w) w->hide();
    // Hiding the foreground window leaves none recorded; no other window is chosen here.
    if (app_.foreground() == handle_) app_.setForegroundHandle(0);
    showCmd_ = ShowCommand::Hide;
    return;
  }
  shown_ = true;
  // Show-without-activation commands keep the earlier state where the system does.
  showCmd_ = cmd == ShowCommand::Default ? ShowCommand::Normal : cmd;
  if (w) {
    // Qt reads this attribute while showing, so it has to be set before the show calls below.
    w->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (!parent_) keepAboveOwner();
    if (parent_) {
      w->show();
    } else {
      switch (cmd) {
        case ShowCommand::ShowMinimized:
        case ShowCommand::Minimize:
        case ShowCommand::ShowMinNoActive: w->showMinimized(); break;
        case ShowCommand::ShowMaximized: w->showMaximized(); break;
        case ShowCommand::ShowNa:
        case ShowCommand::Show: w->show(); break;
        // Normal, Default and NoActivate restore a minimized or maximized widget, whereas Show and
        // ShowNa above use show(), which leaves the widget's state as it is.
        default: w->showNormal(); break;
      }
    }
  }
  if (activate && !parent_) setForeground();
}

unsigned long Window::nativeWindowId() {
  return onUi([this]() -> unsigned long {
    if (!widget_ || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    // winId() makes the native window if there is none yet, so asking for the number has that side
    // effect. On platforms other than xcb the answer is 0.
    return static_cast<unsigned long>(widget_->winId());
  });
}

void Window::raiseAboveSiblings() {
  onUi([this] {
    if (!widget_ || !parent_ || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // A native child is stacked by the X server with its siblings, so raising it lifts it
    // over a sibling window the toolkit does not know.
    widget_->winId();
    widget_->raise();
  });
}

void Window::keepAboveOwner() {
  if (owner_ == 0 || !widget_) return;
  Window* o = app_.fromHandle(owner_);
  if (o == nullptr || o->widget() == nullptr) return;
  // Both need their native windows for the transient link; made here, just before the
  // owned window shows, because a change of window flags makes the native window anew.
  widget_->winId();
  o->widget()->window()->winId();
  QWindow* mine = widget_->windowHandle();
  QWindow* theirs = o->widget()->window()->windowHandle();
  if (mine && theirs && mine != theirs) mine->setTransientParent(theirs);
}

WindowPlacement Window::placement() const {
  return onUi([this] { return WindowPlacement{showCmd_, normalRect_}; });
}

// Follows the shown_ flags up the parents, not Qt's state: a shown child of a hidden parent is not
// visible, and a minimized window still counts as visible.
bool Window::visible() const {
  return onUi([this] {
    for (const Window* w = this; w != nullptr; w = w->parent_) {
      if (!w->shown_) return false;
    }
    return exists();
  });
}

void Window::enable(bool on) {
  onUi([&] {
    const bool was = (style_ & kWsDisabled) == 0;
    // create() overwrites style_, so disabling a window before it is created does not last; pass
    // kWsDisabled in the parameters instead.
    style_ = on ? (style_ & ~kWsDisabled) : (style_ | kWsDisabled);
    if (widget_) widget_->setEnabled(on);
    if (was != on && exists()) onEnableChanged(on);
  });
}

bool Window::enabled() const {
  return onUi([this] { return exists() && (style_ & kWsDisabled) == 0; });
}

void Window::setForeground() {
  onUi([this] {
    Window* top = this;
    while (top->parent_) top = top->parent_;
    if (!top->exists()) return;
    // For a child, its top-level ancestor is what comes forward. The application's records change
    // even while that window is hidden; the widget is raised and activated only when shown.
    app_.raise(top->handle_);
    app_.setForegroundHandle(top->handle_);
    if (top->widget_ && top->shown_) {
      top->widget_->raise();
      top->widget_->activateWindow();
    }
  });
}

void Window::setTopmost(bool on) {
  onUi([&] {
    exStyle_ = on ? (exStyle_ | kWsExTopmost) : (exStyle_ & ~kWsExTopmost);
    applyFlags();
  });
}

bool Window::topmost() const {
  return onUi([this] { return (exStyle_ & kWsExTopmost) != 0; });
}

void Window::setLayeredAlpha(uint8_t alpha) {
  onUi([&] {
    // Sets the bit as well, so that layeredAlpha() has an answer and a later applyFlags() applies
    // the opacity again.
    exStyle_ |= kWsExLayered;
    alpha_ = alpha;
    if (widget_ && !parent_) widget_->setWindowOpacity(alpha / 255.0);
  });
}

std::optional<uint8_t> Window::layeredAlpha() const {
  return onUi([this]() -> std::optional<uint8_t> {
    if ((exStyle_ & kWsExLayered) == 0) return std::nullopt;
    return alpha_;
  });
}

Window* Window::childById(int id) const {
  return onUi([&]() -> Window* {
    // Direct children are tried before deeper ones, and among equal ids at one level the first
    // created wins.
    for (Window* c : children_) {
      if (c->id_ == id) return c;
    }
    for (Window* c : children_) {
      if (Window* found = c->childById(id)) return found;
    }
    return nullptr;
  });
}

void Window::invalidate() {
  onUi([this] {
    if (widget_) widget_->update();
  });
}

QImage Window::snapshot() const {
  return onUi([this] {
    if (!widget_) return QImage();
    // Renders the widget into a picture rather than copying the screen, so windows lying over it
    // do not appear.
    return widget_->grab().toImage();
  });
}

void Window::setCapture() {
  onUi([this] {
    if (!exists()) return;
    app_.setCaptureHandle(handle_);
    // Qt can grab the mouse only for a visible widget; the application's record of the capture is
    // set in either case.
    if (widget_ && widget_->isVisible()) widget_->grabMouse();
  });
}

void Window::releaseCapture() {
  onUi([this] {
    // Handle 0 also stands for no capture, so without the second test a destroyed window would
    // pass as the holder.
    if (app_.capture() != handle_ || handle_ == 0) return;
    app_.setCaptureHandle(0);
    if (widget_) widget_->releaseMouse();
  });
}

bool Window::hasCapture() const {
  return onUi([this] { return handle_ != 0 && app_.capture() == handle_; });
}

void Window::setFocus() {
  onUi([this] {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
  });
}

void Window::setFont(const FontChoice& font) {
  onUi([&] {
    if (widget_) widget_->setFont(makeFont(font));
  });
}

void Window::setToolTip(const std::string& tip) {
  onUi([&] {
    if (widget_) widget_->setToolTip(QString::fromStdString(tip));
  });
}

int Window::messageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  return app_.messageBoxes().show(handle_, text, caption, flags);
}

bool Window::post(uint32_t message, WParam wParam, LParam lParam) {
  return app_.post(handle_, message, wParam, lParam);
}

LResult Window::send(uint32_t message, WParam wParam, LParam lParam) {
  return app_.send(handle_, message, wParam, lParam);
}

bool Window::setTimer(uint32_t id, uint32_t ms) { return app_.setTimer(handle_, id, ms); }

bool Window::killTimer(uint32_t id) { return app_.killTimer(handle_, id); }

void Window::setHandler(uint32_t message, std::function<LResult(WParam, LParam)> handler) {
  onUi([&] {
    // An empty function removes the handler. destroy() clears them all, so a window created again
    // needs its handlers set anew.
    if (handler) handlers_[message] = std::move(handler);
    else handlers_.erase(message);
  });
}

LResult Window::onMessage(uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case kWmClose: onClose(); return 0;
    case kWmTimer: onTimer(static_cast<uint32_t>(wParam)); return 0;
    case kWmCommand:
      // Unpacks what notifyParent() packs: the control's id in the low word, the notification code
      // in the high word and the sender's handle in lParam.
      return onCommand(loWord(wParam), hiWord(wParam), static_cast<WindowHandle>(lParam)) ? 1 : 0;
    default: return 0;
  }
}

void Window::notifyParent(uint16_t code) {
  if (parent_ && exists()) {
    // The id is cut to 16 bits, so control ids must stay within 0 to 65535 to arrive unchanged;
    // 65537 would arrive as 1.
    app_.dispatch(*parent_, kWmCommand, makeWParam(static_cast<uint16_t>(id_), code), static_cast<LParam>(handle_));
  }
}

bool Window::onCommand(uint16_t /*id*/, uint16_t /*code*/, WindowHandle /*from*/) { return false; }

// ---- HostSink

bool Window::hostPaint(QWidget& widget) {
  if (!paintsItself()) return false;
  QPainter painter(&widget);
  Canvas canvas(painter);
  onPaint(canvas);
  return true;
}

bool Window::hostMouse(uint32_t message, QPoint pos) { return onMouse(message, Point{pos.x(), pos.y()}); }

void Window::hostFocus(bool gained) { onFocus(gained); }

void Window::hostClose() {
  // A close request from the widget only becomes a message; whether the window goes away is up to
  // onClose() or a handler.
  if (exists()) app_.dispatch(*this, kWmClose, 0, 0);
}

bool Window::hostKey(QKeyEvent& key) { return onKey(key); }

void Window::hostStateChanged(Qt::WindowStates states) {
  // Hiding is recorded by applyShow(); state changes that Qt reports for a hidden window must not
  // replace Hide.
  if (!shown_) return;
  if (states & Qt::WindowMinimized) {
    // Keeps the particular minimize command that was given, so placement() still reports it.
    if (showCmd_ != ShowCommand::Minimize && showCmd_ != ShowCommand::ShowMinNoActive)
      showCmd_ = ShowCommand::ShowMinimized;
  } else if (states & Qt::WindowMaximized) {
    showCmd_ = ShowCommand::ShowMaximized;
  } else if (showCmd_ == ShowCommand::ShowMinimized || showCmd_ == ShowCommand::Minimize ||
             showCmd_ == ShowCommand::ShowMinNoActive || showCmd_ == ShowCommand::ShowMaximized) {
    showCmd_ = ShowCommand::Normal;
  }
}

void Window::hostGeometry(const QRect& geometry) {
  if (!widget_ || destroying_) return;
  // Only a top-level window is moved by anybody but us (the window manager).
  if (parent_ || !widget_->isVisible()) return;
  // The geometry of a minimized or maximized window must not overwrite normalRect_, or the place
  // to restore to would be lost.
  if (widget_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
  rect_ = fromQRect(geometry);
  normalRect_ = rect_;
}

void Window::hostGone() {
  // With the pointer cleared, the widget checks in the other methods skip their Qt part; the
  // handle and the recorded state remain until destroy().
  widget_.clear();
}

}  // namespace qrv::framework
