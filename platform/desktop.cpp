#include "platform/desktop.h"

namespace qrv::platform {

Rect Desktop::workArea() {
  Rect work = screenRect();
  const Rect bar = taskbarRect();
  if (bar.width() <= 0 || bar.height() <= 0) return work;
  const bool spansWidth = bar.left <= work.left && bar.right >= work.right;
  const bool spansHeight = bar.top <= work.top && bar.bottom >= work.bottom;
  if (spansWidth && bar.top <= work.top) {
    work.top = bar.bottom;          // along the top edge
  } else if (spansWidth) {
    work.bottom = bar.top;          // along the bottom edge
  } else if (spansHeight && bar.left <= work.left) {
    work.left = bar.right;          // along the left edge
  } else if (spansHeight) {
    work.right = bar.left;          // along the right edge
  }
  return work;
}

}  // namespace qrv::platform
