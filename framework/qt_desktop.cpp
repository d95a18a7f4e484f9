/*
 * Answers desktop queries from Qt's primary screen on each call, turning Qt's rectangles into ones
 * whose right and bottom lie one past the last pixel; without a screen it returns fixed or empty
 * values.
 */
#include "framework/qt_desktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace qrv::framework {

namespace {
platform::Rect toRect(const QRect& r) { return platform::Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
}  // namespace

platform::Rect QtDesktop::screenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? toRect(screen->geometry()) : platform::Rect{0, 0, 1024, 768};
}

platform::Rect QtDesktop::taskbarRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect all = screen->geometry();
  const QRect free = screen->availableGeometry();
  if (free == all) return {};
  // The panel sits along the edge where the available area stops short.
  if (free.top() > all.top()) return toRect(QRect(all.left(), all.top(), all.width(), free.top() - all.top()));
  // QRect::bottom() is the last row inside: a 768-row screen with 728 rows available gives 727
  // against 767, so the strip starts at row 728 and is 40 high.
  if (free.bottom() < all.bottom())
    return toRect(QRect(all.left(), free.bottom() + 1, all.width(), all.bottom() - free.bottom()));
  if (free.left() > all.left()) return toRect(QRect(all.left(), all.top(), free.left() - all.left(), all.height()));
  return toRect(QRect(free.right() + 1, all.top(), all.right() - free.right(), all.height()));
}

}  // namespace qrv::framework
