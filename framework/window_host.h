#pragma once
// The Qt side of a Window: a Qt widget class with its events forwarded to the Window that
// owns it (paint, mouse, focus, keys, close, state and geometry changes). One template
// serves every Qt widget a control is made of. Internal to the framework and its
// subclasses.

#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWidget>

#include <cstdint>

namespace qrv::framework {

/// What a host widget reports to; implemented by Window.
class HostSink {
 public:
  virtual ~HostSink() = default;
  /// Paints the widget itself when the window paints its own picture; false lets Qt paint.
  virtual bool hostPaint(QWidget& widget) = 0;
  /// A mouse message (kWmMouseMove, kWmLButtonDown, ...) at a client point; true consumes it.
  virtual bool hostMouse(uint32_t message, QPoint pos) = 0;
  virtual void hostFocus(bool gained) = 0;
  /// The user asked to close a top-level window; the window handles it as WM_CLOSE.
  virtual void hostClose() = 0;
  /// A key the focused child did not take; true consumes it.
  virtual bool hostKey(QKeyEvent& key) = 0;
  /// The window manager minimised, maximised or restored the window.
  virtual void hostStateChanged(Qt::WindowStates states) = 0;
  /// The window manager or layout moved or sized the widget.
  virtual void hostGeometry(const QRect& geometry) = 0;
  /// The widget is being deleted (by Qt's parent ownership or by the window).
  virtual void hostGone() = 0;
};

/// Non-template part of every host, so a widget can be traced back to its window.
class HostBase {
 public:
  virtual ~HostBase() = default;
  HostSink* sink = nullptr;
};

/// A Qt widget of class `Base` whose events go to a HostSink first.
template <class Base>
class WidgetHost : public Base, public HostBase {
 public:
  template <class... Args>
  explicit WidgetHost(HostSink* s, Args&&... args) : Base(std::forward<Args>(args)...) {
    sink = s;
    // The system reports every mouse move, pressed button or not (hover tracking).
    this->setMouseTracking(true);
  }
  ~WidgetHost() override {
    if (sink) sink->hostGone();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (sink && sink->hostPaint(*this)) return;
    Base::paintEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (mouse(e->button() == Qt::RightButton ? 0x0204u : 0x0201u, e)) return;
    Base::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (mouse(e->button() == Qt::RightButton ? 0x0205u : 0x0202u, e)) return;
    Base::mouseReleaseEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (mouse(e->button() == Qt::RightButton ? 0x0206u : 0x0203u, e)) return;
    Base::mouseDoubleClickEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (mouse(0x0200u, e)) return;
    Base::mouseMoveEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    if (sink) sink->hostFocus(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    Base::focusOutEvent(e);
    if (sink) sink->hostFocus(false);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (sink && sink->hostKey(*e)) return;
    Base::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // Closing is the window's decision (WM_CLOSE); Qt must not hide the widget by itself.
    e->ignore();
    if (sink) sink->hostClose();
  }
  void changeEvent(QEvent* e) override {
    Base::changeEvent(e);
    if (sink && e->type() == QEvent::WindowStateChange) sink->hostStateChanged(this->windowState());
  }
  void moveEvent(QMoveEvent* e) override {
    Base::moveEvent(e);
    if (sink) sink->hostGeometry(this->geometry());
  }
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    if (sink) sink->hostGeometry(this->geometry());
  }

 private:
  bool mouse(uint32_t message, QMouseEvent* e) {
    return sink && sink->hostMouse(message, e->position().toPoint());
  }
};

}  // namespace qrv::framework
