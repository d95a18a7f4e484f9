// The demo pictures: a program icon (two sizes, a grey variant) and a strip of three
// 16 x 16 list pictures on white, the image lists' mask colour.

#include "tools/artwork/artwork_set.h"

#include <QPainter>
#include <QPainterPath>

namespace qrv::artwork {

namespace {

QImage canvas(int w, int h, QColor background) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(background);
  return image;
}

// A round badge with a "Q" drawn as a ring and a tail, in `colour`.
QImage programIcon(int size, QColor colour) {
  QImage image = canvas(size, size, Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
  QPen ring(Qt::white, size / 8.0);
  p.setPen(ring);
  p.setBrush(Qt::NoBrush);
  const double m = size * 0.25;
  p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
  p.drawLine(QPointF(size * 0.58, size * 0.58), QPointF(size * 0.80, size * 0.80));
  return image;
}

// Three list pictures side by side: a filled square, a ring and a tick.
QImage listStrip() {
  QImage image = canvas(48, 16, Qt::white);
  QPainter p(&image);
  p.fillRect(QRect(3, 3, 10, 10), QColor(40, 90, 200));
  p.setPen(QPen(QColor(200, 40, 40), 2));
  p.drawEllipse(QRect(19, 3, 10, 10));
  p.setPen(QPen(QColor(20, 140, 40), 2));
  QPainterPath tick;
  tick.moveTo(35, 8);
  tick.lineTo(38, 12);
  tick.lineTo(45, 4);
  p.drawPath(tick);
  return image;
}

}  // namespace

std::vector<PictureDef> demoSet() {
  return {
      {'I', 930, "demo_icon_32", [] { return programIcon(32, QColor(30, 110, 190)); }},
      {'I', 930, "demo_icon_16", [] { return programIcon(16, QColor(30, 110, 190)); }},
      {'I', 931, "demo_icon_grey", [] { return programIcon(16, QColor(128, 128, 128)); }},
      {'B', 920, "demo_list_strip", [] { return listStrip(); }},
  };
}

}  // namespace qrv::artwork
