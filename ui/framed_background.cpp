/*
 * Draws a bordered panel with a two-tone shadow into a memory picture, sized either directly or
 * from a window's rectangle.
 */
#include "ui/framed_background.h"

#include "framework/canvas.h"

namespace qrv::ui {

using framework::Rgb;

namespace {
constexpr Rgb kBorder{236, 233, 216};
constexpr Rgb kOutline{145, 155, 156};
constexpr Rgb kInnerShadow{208, 206, 191};
constexpr Rgb kOuterShadow{227, 224, 208};
constexpr int kMargin = 8;
}  // namespace

QImage paintFramedBackground(int width, int height, const ColourScheme& scheme) {
  // For a width of 300 the picture is 301 wide, the panel spans 8 to 293, and the shadow lines
  // stand at 293 and 294.
  const int w = width + 1;
  const int h = height + 1;
  framework::MemoryPicture picture(w, h, kBorder);
  framework::Canvas& c = picture.canvas();
  c.rectangle(framework::Rect{kMargin, kMargin, w - kMargin, h - kMargin}, kOutline, scheme.background());
  // Each lineTo continues from the previous point: down the right edge, then left along the
  // bottom.
  c.moveTo(w - kMargin, kMargin);
  c.lineTo(w - kMargin, h - kMargin, kInnerShadow);
  c.lineTo(7, h - kMargin, kInnerShadow);
  c.moveTo(w - 7, kMargin);
  c.lineTo(w - 7, h - 7, kOuterShadow);
  c.lineTo(7, h - 7, kOuterShadow);
  return picture.image();
}

QImage paintFramedBackground(const framework::Window& window, const ColourScheme& scheme) {
  const framework::Rect r = window.rect();
  return paintFramedBackground(r.width(), r.height(), scheme);
}

}  // namespace qrv::ui
