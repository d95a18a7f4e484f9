// The popup notices' pictures: three 24-bit bitmaps of 174 x 120 pixels with one frame
// (a grey title strip with the product name and a red close box, a light grey body, a
// brownish bottom line) and the kind's symbol at the body's upper left: a blue or a green
// circular "i", or a yellow triangle with "!". The body's rest stays empty for the text.

#include "tools/artwork/artwork_set.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace qrv::artwork {

namespace {

constexpr int kWidth = 174;
constexpr int kHeight = 120;
constexpr int kStripHeight = 22;

// A vertical shade from `top` on row `from` to `bottom` on row `to`, both rows exact.
void shade(QPainter& p, int from, int to, QColor top, QColor bottom) {
  for (int y = from; y <= to; ++y) {
    const double t = to == from ? 0.0 : double(y - from) / (to - from);
    auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
    p.fillRect(QRect(0, y, kWidth, 1),
               QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue())));
  }
}

void frame(QPainter& p) {
  shade(p, 0, kStripHeight - 1, QColor(176, 179, 180), QColor(108, 109, 110));
  shade(p, kStripHeight, kHeight - 3, QColor(252, 251, 251), QColor(225, 225, 225));
  p.fillRect(QRect(0, kHeight - 2, kWidth, 2), QColor(166, 155, 135));

  QFont name("DejaVu Sans");
  name.setPixelSize(12);
  name.setBold(true);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(6, 0, 120, kStripHeight), Qt::AlignLeft | Qt::AlignVCenter, "Quorvane");

  // The close box: 13 x 13, a white cross on red, near the strip's right end.
  const QRect box(kWidth - 19, (kStripHeight - 13) / 2, 13, 13);
  p.fillRect(box, QColor(200, 30, 30));
  p.setPen(QPen(QColor(120, 10, 10), 1));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(box.left() + 4, box.top() + 4, box.right() - 4, box.bottom() - 4);
  p.drawLine(box.right() - 4, box.top() + 4, box.left() + 4, box.bottom() - 4);
}

// The symbol's square: columns 7 to 41, rows 25 to 55.
const QRectF kSymbol(7.5, 25.5, 33, 30);

void infoSymbol(QPainter& p, QColor base) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF ring(kSymbol.center().x() - 15, kSymbol.center().y() - 15, 30, 30);
  QRadialGradient fill(ring.center() - QPointF(5, 6), 20);
  fill.setColorAt(0, base.lighter(160));
  fill.setColorAt(1, base.darker(115));
  p.setPen(QPen(base.darker(170), 1.2));
  p.setBrush(fill);
  p.drawEllipse(ring);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double cx = ring.center().x();
  p.drawEllipse(QPointF(cx, ring.top() + 8), 2.6, 2.6);
  p.drawRoundedRect(QRectF(cx - 2.4, ring.top() + 12.5, 4.8, 12), 1.5, 1.5);
}

void warningSymbol(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath triangle;
  triangle.moveTo(kSymbol.center().x(), kSymbol.top() + 1);
  triangle.lineTo(kSymbol.right() - 1, kSymbol.bottom() - 1);
  triangle.lineTo(kSymbol.left() + 1, kSymbol.bottom() - 1);
  triangle.closeSubpath();
  QLinearGradient fill(0, kSymbol.top(), 0, kSymbol.bottom());
  fill.setColorAt(0, QColor(255, 236, 110));
  fill.setColorAt(1, QColor(235, 190, 20));
  p.setPen(QPen(QColor(150, 110, 0), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const double cx = kSymbol.center().x();
  p.drawRoundedRect(QRectF(cx - 2, kSymbol.top() + 10, 4, 11), 1.5, 1.5);
  p.drawEllipse(QPointF(cx, kSymbol.bottom() - 5), 2.2, 2.2);
}

QImage popup(int kind) {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  frame(p);
  if (kind == 2) {
    warningSymbol(p);
  } else {
    infoSymbol(p, kind == 1 ? QColor(40, 160, 60) : QColor(40, 100, 210));
  }
  return image;
}

}  // namespace

std::vector<PictureDef> popupPictures() {
  return {
      {'B', 173, "popup_info", [] { return popup(0); }},
      {'B', 175, "popup_warning", [] { return popup(2); }},
      {'B', 176, "popup_done", [] { return popup(1); }},
  };
}

}  // namespace qrv::artwork
