// The Wireless Inspector's list pictures: 65 x 17 bitmaps on white (the image list's
// mask colour), each drawn at the left so that the narrow columns show it whole: a
// blank, a computer (ad hoc), an access point, a padlock, the band letters b, a and g
// in coloured tags, one to six signal bars, a filled magenta dot (seen in the latest
// scan) and an empty circle (not seen).

#include "tools/artwork/artwork_set.h"

#include <QPainter>
#include <QPainterPath>

namespace qrv::artwork {

namespace {

constexpr int kWidth = 65;
constexpr int kHeight = 17;

QImage whiteStrip() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QImage blank() { return whiteStrip(); }

// A small monitor on a foot: a station in an ad hoc network.
QImage computer() {
  QImage image = whiteStrip();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  p.setBrush(QColor(190, 200, 220));
  p.drawRect(QRectF(2.5, 2.5, 13, 9));
  p.fillRect(QRectF(4, 4, 10, 6), QColor(40, 110, 200));
  p.fillRect(QRectF(7, 12, 4, 2), QColor(70, 70, 70));
  p.fillRect(QRectF(4, 14, 10, 1.5), QColor(70, 70, 70));
  return image;
}

// A box with an antenna sending two arcs: an access point.
QImage accessPoint() {
  QImage image = whiteStrip();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  p.setBrush(QColor(230, 230, 235));
  p.drawRoundedRect(QRectF(2.5, 10.5, 13, 5), 1.5, 1.5);
  p.fillRect(QRectF(4.5, 12.5, 2, 1.5), QColor(0, 170, 60));
  p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 4.0));
  p.setPen(QPen(QColor(30, 110, 220), 1.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 2; ++k) {
    const double r = 2.5 + 2.5 * k;
    p.drawArc(QRectF(12.5 - r, 4.0 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
  }
  return image;
}

// A golden padlock: a private (encrypted) network.
QImage padlock() {
  QImage image = whiteStrip();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(110, 90, 20), 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(5, 2, 8, 9), 0, 180 * 16);
  p.drawLine(QPointF(5, 6.5), QPointF(5, 8));
  p.drawLine(QPointF(13, 6.5), QPointF(13, 8));
  p.setPen(QPen(QColor(110, 90, 20), 1.0));
  p.setBrush(QColor(235, 190, 40));
  p.drawRoundedRect(QRectF(3.5, 7.5, 11, 8), 1.5, 1.5);
  p.fillRect(QRectF(8.3, 10, 1.4, 3), QColor(90, 70, 10));
  return image;
}

// A rounded tag in `colour` with a white band letter.
QImage bandTag(QChar letter, QColor colour) {
  QImage image = whiteStrip();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(150), 1.0));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(2.5, 2.5, 14, 12), 3, 3);
  QFont font("DejaVu Sans");
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2.5, 1.5, 14, 13), Qt::AlignCenter, QString(letter));
  return image;
}

// `bars` of six rising bars in the signal colours, the rest as grey outlines.
QImage signalBars(int bars) {
  QImage image = whiteStrip();
  QPainter p(&image);
  const QColor colour = bars <= 2 ? QColor(230, 150, 0) : bars <= 4 ? QColor(40, 170, 60) : QColor(30, 120, 230);
  for (int i = 0; i < 6; ++i) {
    const int h = 4 + i * 2;
    const QRect bar(3 + i * 8, 15 - h, 6, h);
    if (i < bars) {
      p.fillRect(bar, colour);
      p.setPen(colour.darker(140));
    } else {
      p.setPen(QColor(190, 190, 190));
    }
    p.drawRect(bar.adjusted(0, 0, -1, -1));
  }
  return image;
}

// A filled magenta dot, or an empty grey circle.
QImage dot(bool filled) {
  QImage image = whiteStrip();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (filled) {
    p.setPen(QPen(QColor(150, 0, 110), 1.0));
    p.setBrush(QColor(230, 0, 170));
  } else {
    p.setPen(QPen(QColor(120, 120, 120), 1.2));
    p.setBrush(Qt::NoBrush);
  }
  p.drawEllipse(QRectF(8.5, 3.5, 10, 10));
  return image;
}

}  // namespace

std::vector<PictureDef> inspectorPictures() {
  return {
      {'B', 159, "inspector_blank", [] { return blank(); }},
      {'B', 137, "inspector_computer", [] { return computer(); }},
      {'B', 138, "inspector_access_point", [] { return accessPoint(); }},
      {'B', 140, "inspector_padlock", [] { return padlock(); }},
      {'B', 141, "inspector_band_b", [] { return bandTag('b', QColor(40, 150, 70)); }},
      {'B', 142, "inspector_band_a", [] { return bandTag('a', QColor(200, 90, 20)); }},
      {'B', 143, "inspector_band_g", [] { return bandTag('g', QColor(40, 100, 200)); }},
      {'B', 144, "inspector_signal_1", [] { return signalBars(1); }},
      {'B', 145, "inspector_signal_2", [] { return signalBars(2); }},
      {'B', 146, "inspector_signal_3", [] { return signalBars(3); }},
      {'B', 147, "inspector_signal_4", [] { return signalBars(4); }},
      {'B', 149, "inspector_signal_5", [] { return signalBars(5); }},
      {'B', 150, "inspector_signal_6", [] { return signalBars(6); }},
      {'B', 180, "inspector_seen", [] { return dot(true); }},
      {'B', 182, "inspector_not_seen", [] { return dot(false); }},
  };
}

}  // namespace qrv::artwork
