// The Wireless Inspector's own list pictures: 65 x 17 bitmaps on white (the image list's
// mask colour), each drawn at the left so that a narrow column shows it whole: a padlock
// (a private network), a filled magenta dot (seen in the latest scan) and an empty
// circle (not seen). The blank, the computer, the access point, the band badges and the
// signal bars of its image list are the profile list's, in the page set.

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

std::vector<PictureDef> scanDialogPictures() {
  return {
      {'B', 140, "inspector_padlock", [] { return padlock(); }},
      {'B', 180, "inspector_seen", [] { return dot(true); }},
      {'B', 182, "inspector_not_seen", [] { return dot(false); }},
  };
}

}  // namespace qrv::artwork
