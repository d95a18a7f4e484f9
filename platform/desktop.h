#pragma once
// The desktop port: the screen, the taskbar window and the screen saver. The real one
// reads the display (see the window framework); the simulated notebook overrides it.

#include <cstdint>

namespace qrv::platform {

/// A rectangle in screen pixels, right and bottom exclusive, as the system's RECT.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  /// The whole primary screen.
  virtual Rect screenRect() = 0;
  /// The taskbar window's rectangle (an empty rectangle when there is no taskbar).
  virtual Rect taskbarRect() = 0;
  /// True while the screen saver runs.
  virtual bool screenSaverRunning() = 0;

  /// The screen less the taskbar along the edge it sits on.
  Rect workArea();
};

}  // namespace qrv::platform
