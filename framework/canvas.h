#pragma once
// Canvas: the drawing that custom painting needs, over a QPainter: fills, rounded
// rectangles, lines, text with a font, colour and format flags, part of a bitmap with a
// transparent colour, and text measurement. MemoryPicture is an off-screen picture with a
// canvas of its own (a memory bitmap). Colours are RGB as the system's COLORREF parts.

#include "platform/desktop.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QPainter;
class QFont;

namespace qrv::framework {

using platform::Rect;

/// An RGB colour.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

/// A font as the program asks for one. `height` is the character height in pixels.
struct FontChoice {
  std::string face;
  int height = 12;
  int weight = 400;  ///< 100 to 900; 700 is bold
  bool italic = false;
};

/// Text format flags with the system's numbers.
inline constexpr uint32_t kDtLeft = 0x0000;
inline constexpr uint32_t kDtCenter = 0x0001;
inline constexpr uint32_t kDtRight = 0x0002;
inline constexpr uint32_t kDtVCenter = 0x0004;
inline constexpr uint32_t kDtBottom = 0x0008;
inline constexpr uint32_t kDtWordBreak = 0x0010;
inline constexpr uint32_t kDtSingleLine = 0x0020;
inline constexpr uint32_t kDtNoPrefix = 0x0800;
inline constexpr uint32_t kDtEndEllipsis = 0x8000;
inline constexpr uint32_t kDtWordEllipsis = 0x40000;

/// Makes the Qt font for a font choice; faces missing on this system are replaced (FontFaces).
QFont makeFont(const FontChoice& choice);

/// Drawing on a painter the caller owns for the canvas's life.
class Canvas {
 public:
  explicit Canvas(QPainter& painter);

  /// Fills a rectangle (right and bottom exclusive).
  void fill(const Rect& rect, Rgb colour);
  /// A rounded rectangle with corner ellipses of `ellipseW` x `ellipseH`; outline with a
  /// 1-pixel pen when `pen` is given, filled when `brush` is given.
  void roundRect(const Rect& rect, int ellipseW, int ellipseH, std::optional<Rgb> pen, std::optional<Rgb> brush);
  /// A rectangle outlined and/or filled.
  void rectangle(const Rect& rect, std::optional<Rgb> pen, std::optional<Rgb> brush);
  /// Pen position and a line from it to a point (the end point itself not drawn, as the system).
  void moveTo(int x, int y);
  void lineTo(int x, int y, Rgb colour, int width = 1);
  /// Draws text in `rect` with `font`, `colour` and kDt* flags. An opaque background is
  /// filled with `background` when given; otherwise the background stays (transparent).
  /// Without kDtNoPrefix "&x" underlines x and "&&" is "&".
  void text(const Rect& rect, const std::string& text, const FontChoice& font, Rgb colour, uint32_t format,
            std::optional<Rgb> background = std::nullopt);
  /// The size of a single-line text in `font` (width, height in pixels).
  static Rect measure(const std::string& text, const FontChoice& font);
  /// Copies `source` (a part of `bitmap`) to (x, y); pixels of `transparent` are left out.
  void bitmap(int x, int y, const QImage& bitmap, const Rect& source, std::optional<Rgb> transparent);
  /// Copies a whole picture at (x, y).
  void picture(int x, int y, const QImage& picture);

  QPainter& painter() { return painter_; }

 private:
  QPainter& painter_;
  int penX_ = 0;
  int penY_ = 0;
};

/// An off-screen picture (a memory bitmap) with its own canvas.
class MemoryPicture {
 public:
  MemoryPicture(int width, int height, Rgb initial = Rgb{255, 255, 255});
  ~MemoryPicture();
  MemoryPicture(const MemoryPicture&) = delete;
  MemoryPicture& operator=(const MemoryPicture&) = delete;
  /// The canvas over the picture; valid until image() or the destructor.
  Canvas& canvas();
  /// Ends drawing and returns the picture.
  const QImage& image();

 private:
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<Canvas> canvas_;
};

/// The picture `image` with every pixel of `colour` made transparent (image-list masks).
QImage maskColour(const QImage& image, Rgb colour);

}  // namespace qrv::framework
