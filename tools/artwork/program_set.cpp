// The program's pictures: the program icon in the two language sets, the restricted
// user's grey logo and the tray's state icons (antenna with signal bars, two networked
// computers, each with a red cross for "unavailable").

#include "tools/artwork/artwork_set.h"

#include <QPainter>
#include <QPainterPath>

namespace qrv::artwork {

namespace {

QImage transparentCanvas(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// The logo: a rounded square in `base`, a white ring with a tail (the Q) and two arcs
// of radio waves at its upper right.
QImage logo(int size, QColor base, QColor waves) {
  QImage image = transparentCanvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QLinearGradient fill(0, 0, 0, s);
  fill.setColorAt(0, base.lighter(135));
  fill.setColorAt(1, base.darker(120));
  p.setPen(QPen(base.darker(160), s / 32.0 + 0.5));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);
  p.setPen(QPen(Qt::white, s / 9.0, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(s * 0.18, s * 0.26, s * 0.50, s * 0.50);
  p.drawEllipse(ring);
  p.drawLine(QPointF(s * 0.52, s * 0.62), QPointF(s * 0.72, s * 0.84));
  p.setPen(QPen(waves, s / 14.0, Qt::SolidLine, Qt::RoundCap));
  for (int k = 0; k < 2; ++k) {
    const double r = s * (0.16 + 0.12 * k);
    p.drawArc(QRectF(s * 0.70 - r, s * 0.28 - r, 2 * r, 2 * r), 0 * 16, 90 * 16);
  }
  return image;
}

void redCross(QPainter& p, double s) {
  p.setPen(QPen(QColor(220, 0, 0), s / 7.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(s * 0.55, s * 0.55), QPointF(s * 0.92, s * 0.92));
  p.drawLine(QPointF(s * 0.92, s * 0.55), QPointF(s * 0.55, s * 0.92));
}

// A 16 x 16 antenna mast on the left and `bars` rising signal bars (of six) in `colour`;
// no bars and a red cross when `bars` is 0.
QImage antenna(int bars, QColor colour) {
  QImage image = transparentCanvas(16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.drawLine(QPointF(3.5, 4), QPointF(3.5, 15));
  p.setBrush(colour.isValid() ? colour : QColor(120, 120, 120));
  p.drawEllipse(QRectF(1.5, 1.0, 4, 4));
  for (int i = 0; i < bars; ++i) {
    const double h = 2.0 + i * 2.0;
    p.fillRect(QRectF(5.5 + i * 1.75, 15.0 - h, 1.4, h), colour);
  }
  if (bars == 0) redCross(p, 16);
  return image;
}

// Two small screens joined by a cable; a red cross when the cable is unplugged.
QImage computers(bool unplugged) {
  QImage image = transparentCanvas(16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  auto screen = [&](double x, double y) {
    p.setPen(QPen(QColor(40, 40, 40), 0.8));
    p.setBrush(QColor(200, 210, 230));
    p.drawRect(QRectF(x, y, 6, 5));
    p.fillRect(QRectF(x + 1, y + 1, 4, 3), QColor(40, 120, 200));
    p.fillRect(QRectF(x + 1.5, y + 5.5, 3, 1), QColor(60, 60, 60));
  };
  screen(0.5, 1.5);
  screen(9.0, 8.5);
  p.setPen(QPen(QColor(30, 30, 30), 1.0));
  p.drawLine(QPointF(3.5, 8.0), QPointF(3.5, 12.0));
  p.drawLine(QPointF(3.5, 12.0), QPointF(9.0, 12.0));
  if (unplugged) redCross(p, 16);
  return image;
}

}  // namespace

std::vector<PictureDef> programSet() {
  const QColor blue(30, 100, 190), yellow(230, 190, 0), green(40, 170, 60), skyBlue(30, 120, 230);
  const QColor waves(255, 210, 60);
  std::vector<PictureDef> set = {
      {'I', 128, "program_ko_32", [=] { return logo(32, blue, waves); }},
      {'I', 128, "program_ko_16", [=] { return logo(16, blue, waves); }},
      {'I', 129, "program_en_32", [=] { return logo(32, blue, waves); }},
      {'I', 129, "program_en_16", [=] { return logo(16, blue, waves); }},
      {'I', 130, "wireless_unavailable", [] { return antenna(0, QColor()); }},
      {'I', 165, "signal_1", [=] { return antenna(1, yellow); }},
      {'I', 166, "signal_2", [=] { return antenna(2, yellow); }},
      {'I', 167, "signal_3", [=] { return antenna(3, green); }},
      {'I', 168, "signal_4", [=] { return antenna(4, green); }},
      {'I', 169, "signal_5", [=] { return antenna(5, skyBlue); }},
      {'I', 170, "signal_6", [=] { return antenna(6, skyBlue); }},
      {'I', 171, "cable_plugged", [] { return computers(false); }},
      {'I', 172, "cable_unplugged", [] { return computers(true); }},
      {'I', 173, "restricted_logo", [] { return logo(16, QColor(130, 130, 130), QColor(200, 200, 200)); }},
  };
  for (PictureDef& picture : scanDialogPictures()) set.push_back(std::move(picture));
  for (PictureDef& def : popupPictures()) set.push_back(std::move(def));
  return set;
}

}  // namespace qrv::artwork
