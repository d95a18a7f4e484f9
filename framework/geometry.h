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

}  // namespace qrv::framework
