#pragma once
// Points and rectangles in pixels, as the system's POINT and RECT.

#include "platform/desktop.h"

#include <cstdint>

namespace qrv::framework {

using platform::Rect;

/// A point in pixels.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

/// `window` moved, keeping its size, to the middle of a screen of `screen`'s width and
/// height: x = (screen width - window width) / 2, y likewise, in signed integer
/// arithmetic (a window wider than the screen ends at a negative x).
inline Rect centredOnScreen(const Rect& screen, const Rect& window) {
  const int32_t left = (screen.width() - window.width()) / 2;
  const int32_t top = (screen.height() - window.height()) / 2;
  return Rect{left, top, left + window.width(), top + window.height()};
}

}  // namespace qrv::framework
