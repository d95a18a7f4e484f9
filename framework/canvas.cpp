/*
 * Translates the Windows way of drawing (exclusive right and bottom edges, lines without their end
 * point, text format flags) into QPainter calls. Between calls a canvas keeps only the painter
 * reference and the pen position that moveTo and lineTo share. Methods that change the painter's
 * pen, brush or font do so between save and restore, so one call does not colour the next.
 * MemoryPicture starts its painter at the first canvas() and ends it in image(), so drawing comes
 * first and reading after.
 */
#include "framework/canvas.h"

#include "framework/font_faces.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qrv::framework {

namespace {
QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }
QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The system's "&x" prefix: "&&" is a plain ampersand, "&x" underlines x (dropped here
// but for the underline, which Qt's mnemonic drawing gives with Qt::TextShowMnemonic).
QString withoutPrefix(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // Skips the ampersand and copies the character after it, whatever it is: "&Save && E&xit"
    // gives "Save & Exit". An ampersand at the very end has nothing to mark and stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}
}  // namespace

QFont makeFont(const FontChoice& choice) {
  QFont font(QString::fromStdString(FontFaces::resolve(choice.face)));
  // Zero or a negative height falls back to 12 pixels, since Qt needs a pixel size above zero.
  font.setPixelSize(choice.height > 0 ? choice.height : 12);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(choice.weight, 100, 900)));
  font.setItalic(choice.italic);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

Canvas::Canvas(QPainter& painter) : painter_(painter) {}

void Canvas::fill(const Rect& rect, Rgb colour) { painter_.fillRect(toQRect(rect), toQColor(colour)); }

void Canvas::roundRect(const Rect& rect, int ellipseW, int ellipseH, std::optional<Rgb> pen,
                       std::optional<Rgb> brush) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setPen(pen ? QPen(toQColor(*pen), 1) : QPen(Qt::NoPen));
  painter_.setBrush(brush ? QBrush(toQColor(*brush)) : QBrush(Qt::NoBrush));
  // The system's outline lies inside the rectangle; Qt's pen straddles the edge.
  const QRectF r(rect.left, rect.top, rect.width() - 1, rect.height() - 1);
  // Qt wants radii, the caller gives whole ellipse widths, hence the halves: an ellipse 10 wide
  // gives a corner radius of 5.
  painter_.drawRoundedRect(r, ellipseW / 2.0, ellipseH / 2.0);
  painter_.restore();
}

void Canvas::rectangle(const Rect& rect, std::optional<Rgb> pen, std::optional<Rgb> brush) {
  // The fill covers the full rectangle first; the outline then goes over its outermost pixels, so
  // the order matters.
  if (brush) fill(rect, *brush);
  if (!pen) return;
  painter_.save();
  painter_.setPen(QPen(toQColor(*pen), 1));
  painter_.setBrush(Qt::NoBrush);
  // Qt's 1-pixel outline reaches one pixel past the given width. For left 0 and right 10 the width
  // passed is 9, and the last column drawn is 9.
  painter_.drawRect(rect.left, rect.top, rect.width() - 1, rect.height() - 1);
  painter_.restore();
}

void Canvas::moveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void Canvas::lineTo(int x, int y, Rgb colour, int width) {
  painter_.save();
  painter_.setPen(QPen(toQColor(colour), width));
  // A line to the current position draws nothing; without this test Qt would set a single pixel.
  if (x != penX_ || y != penY_) {
    // Leave out the end point, as the system does, by stopping one pixel short.
    const int dx = x > penX_ ? -1 : (x < penX_ ? 1 : 0);
    // Each axis steps back on its own: from (0,0) to (5,0) the line stops at (4,0), to (5,3) it
    // stops at (4,2).
    const int dy = y > penY_ ? -1 : (y < penY_ ? 1 : 0);
    painter_.drawLine(penX_, penY_, x + dx, y + dy);
  }
  painter_.restore();
  // The pen goes to the full end point, not the shortened one, so the next lineTo begins with the
  // pixel left out here and a chain of lines has no gaps.
  penX_ = x;
  penY_ = y;
}

void Canvas::text(const Rect& rect, const std::string& text, const FontChoice& font, Rgb colour,
                  uint32_t format, std::optional<Rgb> background) {
  QString s = QString::fromStdString(text);
  const QFont qfont = makeFont(font);
  const QFontMetrics metrics(qfont);
  const QRect box = toQRect(rect);
  int flags = 0;
  // Centre wins when both centre and right are set; left is flag value 0 and so can only be the
  // fallback.
  flags |= (format & kDtCenter) ? Qt::AlignHCenter : (format & kDtRight) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical centring and bottom alignment count only for single-line text, word wrapping only for
  // the rest.
  if (format & kDtSingleLine) {
    flags |= (format & kDtVCenter) ? Qt::AlignVCenter : (format & kDtBottom) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & kDtWordBreak) flags |= Qt::TextWordWrap;
  }
  if (!(format & kDtNoPrefix)) {
    flags |= Qt::TextShowMnemonic;
  }
  if (format & (kDtEndEllipsis | kDtWordEllipsis)) {
    // Word ellipsis cuts at a word where it can; Qt elides by characters, so cut words first.
    QString plain = (format & kDtNoPrefix) ? s : withoutPrefix(s);
    // Text that fits keeps its prefixes and its underline; only text too wide is replaced by a
    // shortened plain copy.
    if (metrics.horizontalAdvance(plain) > box.width()) {
      if (format & kDtWordEllipsis) {
        // Drops the last word until the rest and its dots fit: "one two three" becomes "one
        // two...", then "one...". The loop ends at a single word, which is cut by characters below
        // if it is still too wide.
        while (plain.contains(' ') && metrics.horizontalAdvance(plain + "...") > box.width()) {
          plain = plain.left(plain.lastIndexOf(' '));
        }
        plain = metrics.horizontalAdvance(plain + "...") > box.width()
                    ? metrics.elidedText(plain, Qt::ElideRight, box.width())
                    : plain + "...";
      } else {
        plain = metrics.elidedText(plain, Qt::ElideRight, box.width());
      }
      s = plain;
      // The prefixes are already resolved in the shortened text, so an ampersand left in it is a
      // real one and must not be read as a mnemonic again.
      flags &= ~Qt::TextShowMnemonic;
    }
  }
  painter_.save();
  if (background) painter_.fillRect(box, toQColor(*background));
  painter_.setFont(qfont);
  painter_.setPen(toQColor(colour));
  painter_.drawText(box, flags, s);
  painter_.restore();
}

Rect Canvas::measure(const std::string& text, const FontChoice& font) {
  const QFontMetrics metrics(makeFont(font));
  const QString s = QString::fromStdString(text);
  // The text is measured as given: prefix ampersands add to the width, and the height is the
  // font's line height even for an empty text.
  return Rect{0, 0, metrics.horizontalAdvance(s), metrics.height()};
}

void Canvas::bitmap(int x, int y, const QImage& bitmap, const Rect& source, std::optional<Rgb> transparent) {
  QImage part = bitmap.copy(toQRect(source));
  if (transparent) part = maskColour(part, *transparent);
  painter_.drawImage(x, y, part);
}

void Canvas::picture(int x, int y, const QImage& picture) { painter_.drawImage(x, y, picture); }

MemoryPicture::MemoryPicture(int width, int height, Rgb initial)
    : image_(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_ARGB32_Premultiplied) {
  image_.fill(QColor(initial.r, initial.g, initial.b));
}

MemoryPicture::~MemoryPicture() {
  // Reverse order of making: the canvas refers to the painter and the painter draws on image_.
  canvas_.reset();
  painter_.reset();
}

Canvas& MemoryPicture::canvas() {
  if (!canvas_) {
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_ = std::make_unique<Canvas>(*painter_);
  }
  return *canvas_;
}

const QImage& MemoryPicture::image() {
  canvas_.reset();
  // The painter must let go of the image before it is read or copied. A later canvas() starts a
  // new painter on the same pixels, so drawing goes on over what is there, with the pen back at
  // (0,0).
  if (painter_) painter_->end();
  painter_.reset();
  return image_;
}

QImage maskColour(const QImage& image, Rgb colour) {
  // One 32-bit word per pixel with plain, not premultiplied, colour makes the comparison below
  // exact. The conversion works on a copy; the caller's image stays as it was.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = qRgb(colour.r, colour.g, colour.b);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // Alpha is left out of the comparison, so a pixel matches by colour alone; 0 is fully
      // transparent.
      if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF)) line[x] = 0;
    }
  }
  return out;
}

}  // namespace qrv::framework
