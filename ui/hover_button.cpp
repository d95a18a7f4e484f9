#include "ui/hover_button.h"

#include <QGuiApplication>

namespace qrv::ui {

using framework::LParam;
using framework::LResult;
using framework::Point;
using framework::WParam;

namespace {
Point pointOf(LParam lParam) {
  // The system packs a client point as two signed 16-bit halves.
  return Point{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}
}  // namespace

bool HoverButton::pointerOverMe(Point client) const {
  const framework::Rect r = rect();
  if (client.x < 0 || client.y < 0 || client.x >= r.width() || client.y >= r.height()) return false;
  // Inside its own rectangle the pointer may still be over another top-level window.
  const framework::Rect s = screenRect();
  const framework::Window* under = app().windowFromPoint(Point{s.left + client.x, s.top + client.y});
  return under == nullptr || under == this;
}

void HoverButton::mouseMove(Point client, bool leftDown) {
  if (leftDown && !hovered_) return;  // a drag that began elsewhere
  if (!hasCapture()) {
    hovered_ = true;
    setTimer(kHoverTimer, kHoverPeriodMs);
    setCapture();
    invalidate();
    return;
  }
  if (pointerOverMe(client)) return;
  if (hovered_) {
    hovered_ = false;
    invalidate();
  }
  if (!leftDown) releaseCapture();
}

void HoverButton::captureLost() {
  if (!hovered_) return;
  // The capture went elsewhere: the hover is over as far as the system is concerned.
  hovered_ = false;
  releaseCapture();
  invalidate();
}

void HoverButton::endHover() {
  if (!hovered_) return;
  hovered_ = false;
  // A button that is no longer hovered has no use for the mouse: holding the capture
  // would keep every click of the program for itself until the pointer moved.
  releaseCapture();
  invalidate();
}

bool HoverButton::onMouse(uint32_t message, Point client) {
  switch (message) {
    case framework::kWmMouseMove:
      mouseMove(client, (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0);
      break;
    case framework::kWmLButtonDown: pressed_ = true; break;
    case framework::kWmLButtonUp: pressed_ = false; break;
    default: break;
  }
  return false;  // the standard button handles the click as ever
}

LResult HoverButton::onMessage(uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case framework::kWmMouseMove: mouseMove(pointOf(lParam), (wParam & kMkLButton) != 0); return 0;
    case framework::kWmLButtonDown: pressed_ = true; return 0;
    case framework::kWmLButtonUp: pressed_ = false; return 0;
    case kWmCancelMode: endHover(); return 0;
    case kWmCaptureChanged: captureLost(); return 0;
    default: return PushButton::onMessage(message, wParam, lParam);
  }
}

void HoverButton::onCaptureLost() { captureLost(); }

void HoverButton::onFocus(bool gained) {
  PushButton::onFocus(gained);
  if (!gained) endHover();
}

void HoverButton::onEnableChanged(bool enabled) {
  if (!enabled) endHover();
}

void HoverButton::onTimer(uint32_t id) {
  if (id == kHoverTimer && !hovered_ && !pressed_) killTimer(kHoverTimer);
}

std::string HoverButton::stateDetails() const {
  std::string s = PushButton::stateDetails();
  auto add = [&s](const char* part) { s += (s.empty() ? "" : " ") + std::string(part); };
  if (hovered_) add("hover");
  if (pressed_) add("pressed");
  return s;
}

}  // namespace qrv::ui
