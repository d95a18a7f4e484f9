// The main page's and the profile list's pictures. They are bitmaps on white, the mask
// colour of the page's strip and of the list's image list, so nothing in them may be pure
// white except the background.
//  - List pictures are 65 x 17; what a 22-pixel image column shows sits in their left
//    20 x 17 pixels, which is also all the page's status strip takes of them. The signal
//    bars use the whole width (their column is 65 pixels wide).
//  - The gauge: frame 152 (165 x 13) and fill 135 (161 x 9, a colour ramp).
//  - The device combo's pictures 212 (antenna) and 213 (network card), 16 x 16, which
//    the TCP/IP page's import box shares, with 215 (N/A); its printer picture 214.
//  - The banner 207 (Korean) and 219 (English), 577 x 52.

#include "tools/artwork/artwork_set.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qrv::artwork {

namespace {

constexpr int kListW = 65;
constexpr int kListH = 17;
const QColor kInk(40, 40, 48);
const QColor kNearWhite(250, 250, 250);  // a "white" that the mask leaves standing

QImage whiteCanvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Antialiasing would blend the edges with the white mask colour and leave a grey fringe
// that is not masked; these small pictures are drawn without it, except where noted.
QImage listPicture(const std::function<void(QPainter&)>& draw) {
  QImage image = whiteCanvas(kListW, kListH);
  QPainter p(&image);
  draw(p);
  return image;
}

// A small monitor with a stand, its screen top-left at (x, y), 9 x 7.
void monitor(QPainter& p, int x, int y, QColor screen) {
  p.setPen(kInk);
  p.setBrush(QColor(190, 196, 210));
  p.drawRect(x, y, 9, 7);
  p.fillRect(x + 1, y + 1, 8, 6, screen);
  p.fillRect(x + 3, y + 8, 4, 1, kInk);
  p.fillRect(x + 2, y + 9, 6, 1, kInk);
}

// Two computers joined by a cable: a network of equals (ad hoc).
void computers(QPainter& p) {
  monitor(p, 1, 1, QColor(40, 120, 200));
  monitor(p, 9, 6, QColor(40, 120, 200));
  p.setPen(QColor(200, 80, 0));
  p.drawLine(5, 11, 5, 14);
  p.drawLine(5, 14, 13, 14);
  p.drawLine(13, 14, 13, 16);
}

// An access point: a box with two antennas and radio arcs.
void accessPoint(QPainter& p) {
  p.setPen(kInk);
  p.setBrush(QColor(70, 130, 200));
  p.drawRect(3, 10, 13, 5);
  p.fillRect(5, 12, 2, 1, QColor(60, 230, 60));
  p.fillRect(8, 12, 2, 1, QColor(60, 230, 60));
  p.drawLine(5, 10, 5, 4);
  p.drawLine(14, 10, 14, 4);
  p.setPen(QColor(0, 140, 210));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRect(7, 1, 5, 5), 0, 180 * 16);
  p.drawArc(QRect(5, -1, 9, 9), 20 * 16, 140 * 16);
}

// A lettered badge in the left 20 pixels: a rounded tile in `fill` with `text` in white.
void badge(QPainter& p, const QString& text, QColor fill, int pixelSize = 11) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(fill.darker(140));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1.5, 1.5, 17, 14), 3, 3);
  QFont font("DejaVu Sans");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kNearWhite);
  p.drawText(QRect(1, 1, 18, 15), Qt::AlignCenter, text);
}

// A plain word in the left 20 pixels (the "adh", "eth" and "N/A" marks).
void word(QPainter& p, const QString& text, QColor colour) {
  QFont font("DejaVu Sans");
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(0, 0, 20, kListH), Qt::AlignCenter, text);
}

// Signal bars: `bars` of six rising bars lit, the rest drawn hollow.
void signalBars(QPainter& p, int bars) {
  const QColor lit = bars <= 2 ? QColor(220, 150, 0) : bars <= 4 ? QColor(40, 170, 60) : QColor(30, 120, 230);
  for (int i = 0; i < 6; ++i) {
    const int h = 4 + i * 2;
    const QRect bar(6 + i * 9, kListH - 2 - h, 6, h);
    if (i < bars) {
      p.fillRect(bar, lit);
    } else {
      p.setPen(QColor(170, 170, 170));
      p.setBrush(Qt::NoBrush);
      p.drawRect(bar.adjusted(0, 0, -1, -1));
    }
  }
}

// A network card: a green board with gold contacts and a port.
void networkCard(QPainter& p, int x, int y) {
  p.setPen(kInk);
  p.setBrush(QColor(30, 140, 70));
  p.drawRect(x, y, 14, 9);
  for (int i = 0; i < 5; ++i) p.fillRect(x + 2 + i * 2, y + 10, 1, 2, QColor(210, 170, 30));
  p.fillRect(x + 9, y + 2, 4, 4, QColor(200, 200, 200));
  p.fillRect(x + 2, y + 2, 5, 3, QColor(20, 20, 20));
}

// An antenna mast with a ball and arcs.
void antennaMast(QPainter& p, int x, int y, int h) {
  p.setPen(kInk);
  p.drawLine(x, y + 3, x, y + h);
  p.setBrush(QColor(220, 40, 40));
  p.drawEllipse(QRect(x - 2, y, 4, 4));
  p.setPen(QColor(0, 140, 210));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRect(x - 5, y - 3, 10, 10), 30 * 16, 120 * 16);
}

void checkMark(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 150, 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(4, 9);
  tick.lineTo(8, 13);
  tick.lineTo(16, 4);
  p.drawPath(tick);
}

void checkBox(QPainter& p, bool ticked) {
  p.setPen(QColor(28, 81, 128));
  p.setBrush(kNearWhite);
  p.drawRect(4, 2, 12, 12);
  if (ticked) {
    p.setPen(QPen(QColor(33, 161, 33), 2));
    p.drawLine(6, 8, 8, 11);
    p.drawLine(8, 11, 13, 5);
  }
}

// Two arrows chasing each other round a circle: being applied.
void turningArrows(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour(0, 110, 200);
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(4, 2.5, 12, 12);
  p.drawArc(ring, 30 * 16, 130 * 16);
  p.drawArc(ring, 210 * 16, 130 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(6.5, 8), QPointF(4, 11.5)}));
  p.drawPolygon(QPolygonF({QPointF(13.5, 9), QPointF(18.5, 9), QPointF(16, 5.5)}));
}

// "WPA" on a padlock.
void wpaLock(QPainter& p) {
  p.setPen(QPen(QColor(120, 120, 120), 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRect(6, 1, 8, 9), 0, 180 * 16);
  p.setPen(QColor(140, 100, 0));
  p.setBrush(QColor(230, 180, 30));
  p.drawRect(3, 6, 14, 10);
  QFont font("DejaVu Sans");
  font.setPixelSize(7);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(3, 7, 15, 9), Qt::AlignCenter, "WPA");
}

// The information mark: a blue disc with an "i".
void information(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0, 70, 160));
  p.setBrush(QColor(40, 110, 220));
  p.drawEllipse(QRectF(2.5, 1.5, 14, 14));
  p.fillRect(QRectF(8.5, 7, 2, 6), kNearWhite);
  p.fillRect(QRectF(8.5, 4, 2, 2), kNearWhite);
}

// Two plugs, joined (linked, green) or apart (unlinked, red gap).
void link(QPainter& p, bool linked) {
  const QColor body = linked ? QColor(30, 150, 60) : QColor(150, 150, 150);
  p.setPen(kInk);
  p.setBrush(body);
  const int gap = linked ? 0 : 4;
  p.drawRect(1, 6, 7 - gap / 2, 5);
  p.drawRect(11 + gap / 2, 6, 7 - gap / 2, 5);
  p.fillRect(8 - gap / 2, 7, 3 + gap, 3, linked ? body.darker(130) : QColor(255, 255, 255));
  if (!linked) {
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.drawLine(8, 3, 12, 14);
  }
}

QImage gaugeFrame() {
  QImage image = whiteCanvas(165, 13);
  QPainter p(&image);
  p.setPen(QColor(90, 90, 100));
  p.setBrush(QColor(232, 234, 238));
  p.drawRect(0, 0, 164, 12);
  p.setPen(QColor(160, 160, 170));
  p.drawLine(1, 1, 163, 1);
  return image;
}

// The fill: red at the weak end, through yellow, to green and blue at the strong end.
QImage gaugeFill() {
  QImage image = whiteCanvas(161, 9);
  QPainter p(&image);
  QLinearGradient ramp(0, 0, 161, 0);
  ramp.setColorAt(0.0, QColor(210, 30, 30));
  ramp.setColorAt(0.35, QColor(235, 200, 0));
  ramp.setColorAt(0.7, QColor(40, 180, 60));
  ramp.setColorAt(1.0, QColor(20, 110, 220));
  p.fillRect(QRect(0, 0, 161, 9), ramp);
  QLinearGradient shine(0, 0, 0, 9);
  shine.setColorAt(0, QColor(255, 255, 255, 90));
  shine.setColorAt(0.5, QColor(255, 255, 255, 0));
  p.fillRect(QRect(0, 0, 161, 9), shine);
  return image;
}

QImage comboPicture(bool antenna) {
  QImage image = whiteCanvas(16, 16);
  QPainter p(&image);
  if (antenna) {
    antennaMast(p, 7, 3, 12);
  } else {
    networkCard(p, 1, 2);
  }
  return image;
}

// A printer seen from the front: body, paper coming out at the top and a tray below.
QImage printer() {
  QImage image = whiteCanvas(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kInk);
  p.setBrush(kNearWhite);
  p.drawRect(QRectF(9.5, 3.5, 13, 10));
  p.setPen(QColor(120, 120, 140));
  for (int y = 6; y <= 11; y += 2) p.drawLine(12, y, 20, y);
  p.setPen(kInk);
  p.setBrush(QColor(150, 156, 170));
  p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);
  p.setBrush(QColor(90, 96, 110));
  p.drawRect(QRectF(7.5, 20.5, 17, 3));
  p.fillRect(QRectF(23, 15, 3, 2), QColor(60, 200, 60));
  p.setBrush(QColor(200, 204, 214));
  p.drawRect(QRectF(6.5, 23.5, 19, 5));
  return image;
}

// "N/A" in a 16 x 16 picture (the import box with nothing to import).
QImage notAvailableSmall() {
  QImage image = whiteCanvas(16, 16);
  QPainter p(&image);
  QFont font("DejaVu Sans");
  font.setPixelSize(7);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(130, 130, 130));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "N/A");
  return image;
}

// The banner: a blue band with the program's name, a line under it, and radio waves
// fanning out at the right.
QImage banner(const QString& subtitle, const QString& family) {
  QImage image(577, 52, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 577, 52);
  band.setColorAt(0, QColor(18, 62, 140));
  band.setColorAt(0.6, QColor(36, 110, 200));
  band.setColorAt(1, QColor(120, 180, 240));
  p.fillRect(image.rect(), band);
  p.setPen(QPen(QColor(255, 255, 255, 60), 2));
  for (int k = 0; k < 5; ++k) {
    const double r = 18 + k * 16;
    p.drawArc(QRectF(560 - r, 40 - r, 2 * r, 2 * r), 90 * 16, 90 * 16);
  }
  QFont title("DejaVu Sans");
  title.setPixelSize(24);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 90));
  p.drawText(QPoint(15, 31), "Quorvane");
  p.setPen(Qt::white);
  p.drawText(QPoint(14, 30), "Quorvane");
  QFont sub(family);
  sub.setPixelSize(12);
  p.setFont(sub);
  p.setPen(QColor(225, 235, 255));
  p.drawText(QPoint(16, 46), subtitle);
  p.fillRect(QRect(0, 50, 577, 2), QColor(255, 170, 30));
  return image;
}

}  // namespace

std::vector<PictureDef> pageSet() {
  using P = QPainter;
  const QColor bandB(40, 150, 70), bandA(200, 90, 20), bandG(40, 100, 210);
  return {
      {'B', 135, "gauge_fill", [] { return gaugeFill(); }},
      {'B', 137, "adhoc_computers", [] { return listPicture([](P& p) { computers(p); }); }},
      {'B', 138, "access_point", [] { return listPicture([](P& p) { accessPoint(p); }); }},
      {'B', 141, "band_b", [=] { return listPicture([=](P& p) { badge(p, "b", bandB); }); }},
      {'B', 142, "band_a", [=] { return listPicture([=](P& p) { badge(p, "a", bandA); }); }},
      {'B', 143, "band_g", [=] { return listPicture([=](P& p) { badge(p, "g", bandG); }); }},
      {'B', 144, "signal_bars_1", [] { return listPicture([](P& p) { signalBars(p, 1); }); }},
      {'B', 145, "signal_bars_2", [] { return listPicture([](P& p) { signalBars(p, 2); }); }},
      {'B', 146, "signal_bars_3", [] { return listPicture([](P& p) { signalBars(p, 3); }); }},
      {'B', 147, "signal_bars_4", [] { return listPicture([](P& p) { signalBars(p, 4); }); }},
      {'B', 149, "signal_bars_5", [] { return listPicture([](P& p) { signalBars(p, 5); }); }},
      {'B', 150, "signal_bars_6", [] { return listPicture([](P& p) { signalBars(p, 6); }); }},
      {'B', 152, "gauge_frame", [] { return gaugeFrame(); }},
      {'B', 156, "network_card", [] { return listPicture([](P& p) { networkCard(p, 3, 2); }); }},
      {'B', 157, "builds_adhoc", [] { return listPicture([](P& p) { word(p, "adh", QColor(200, 0, 0)); }); }},
      {'B', 158, "antenna", [] { return listPicture([](P& p) { antennaMast(p, 10, 3, 13); }); }},
      {'B', 159, "blank", [] { return whiteCanvas(kListW, kListH); }},
      {'B', 160, "eth", [] { return listPicture([](P& p) { word(p, "eth", QColor(0, 90, 170)); }); }},
      {'B', 179, "not_available", [] { return listPicture([](P& p) { word(p, "N/A", QColor(130, 130, 130)); }); }},
      {'B', 186, "in_use", [] { return listPicture([](P& p) { checkMark(p); }); }},
      {'B', 192, "switching_on", [] { return listPicture([](P& p) { checkBox(p, true); }); }},
      {'B', 193, "switching_off", [] { return listPicture([](P& p) { checkBox(p, false); }); }},
      {'B', 201, "being_applied", [] { return listPicture([](P& p) { turningArrows(p); }); }},
      {'B', 207, "banner_ko", [] { return banner(QString::fromUtf8("네트워크 프로파일 관리자"), "NanumGothic"); }},
      {'B', 208, "information", [] { return listPicture([](P& p) { information(p); }); }},
      {'B', 209, "wpa", [] { return listPicture([](P& p) { wpaLock(p); }); }},
      {'B', 210, "linked", [] { return listPicture([](P& p) { link(p, true); }); }},
      {'B', 211, "unlinked", [] { return listPicture([](P& p) { link(p, false); }); }},
      {'B', 212, "combo_antenna", [] { return comboPicture(true); }},
      {'B', 213, "combo_network_card", [] { return comboPicture(false); }},
      {'B', 214, "printer", [] { return printer(); }},
      {'B', 215, "not_available_small", [] { return notAvailableSmall(); }},
      {'B', 219, "banner_en", [] { return banner("Network Profile Manager", "DejaVu Sans"); }},
  };
}

}  // namespace qrv::artwork
