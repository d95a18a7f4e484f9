#pragma once
// The colours of a window's picture as the picture tests read them: "r,g,b" texts.

#include <QColor>
#include <QImage>

#include <map>
#include <string>

namespace qrv::ui::testing {

/// "r,g,b" of the pixel at (`x`, `y`).
inline std::string pixelText(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

/// How often each colour ("r,g,b") occurs in `shot`.
inline std::map<std::string, int> colourCounts(const QImage& shot) {
  std::map<std::string, int> colours;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) ++colours[pixelText(shot, x, y)];
  }
  return colours;
}

}  // namespace qrv::ui::testing
