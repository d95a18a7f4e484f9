#pragma once
// Font faces: the program names the faces of the system it was made for ("굴림", "Tahoma",
// "MS Sans Serif"); this maps each to a face installed here. Korean faces become Nanum
// Gothic (fonts-nanum), a sans-serif Hangul face of the same role as Gulim and Dotum; the
// Western dialog faces become DejaVu Sans. A face that is installed is used as it is. Qt's
// font fallback still finds Nanum for Hangul inside a Western face.

#include <string>

namespace qrv::framework {

class FontFaces {
 public:
  /// The installed face to use for `face` (an empty face gives the dialog face).
  static std::string resolve(const std::string& face);
  /// The face for Hangul text.
  static const char* koreanFace() { return "NanumGothic"; }
  /// The face for dialogs in English.
  static const char* westernFace() { return "DejaVu Sans"; }
};

}  // namespace qrv::framework
