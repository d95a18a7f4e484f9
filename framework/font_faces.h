#pragma once
// Font faces: the program names the faces of the system it was made for ("굴림", "Tahoma",
// "MS Sans Serif"); this maps each to a face installed here. Korean faces become Nanum
// Gothic (fonts-nanum), a sans-serif Hangul face of the same role as Gulim and Dotum. A
// face that is installed is used as it is. Qt's font fallback still finds Nanum for Hangul
// inside a Western face.
//
// The Western dialog faces are split in two, one face to draw with and one to lay out by:
// - Texts are drawn in DejaVu Sans Condensed (fonts-dejavu-extra): at the templates' 8
//   points its texts come out about as wide as in the templates' own face, so each text
//   gets at least the room it was given. Plain DejaVu Sans (fonts-dejavu-core) draws where
//   the condensed cut is missing.
// - Forms and controls are sized by plain DejaVu Sans's metrics (layoutFace), whose dialog
//   units are 7 x 13 pixels at 8 points. The pages' artwork is placed in pixels (the
//   banner, the signal gauge, the list's columns) and was laid out for pages of 7-pixel
//   units; the condensed cut's 6-pixel units would shrink every page under it.

#include <functional>
#include <string>
#include <string_view>

namespace qrv::framework {

class FontFaces {
 public:
  /// Tells whether a face is installed.
  using Installed = std::function<bool(std::string_view face)>;

  /// The installed face to use for `face` (an empty face gives the dialog face).
  static std::string resolve(const std::string& face);
  /// The same against another view of what is installed.
  static std::string resolve(const std::string& face, const Installed& installed);
  /// The face for Hangul text.
  static const char* koreanFace() { return "NanumGothic"; }
  /// The face for dialogs in English: the condensed cut when installed, else the plain one.
  static const char* westernFace();
  static const char* westernFace(const Installed& installed);
  /// The face whose metrics size a form or a control drawn in `drawnFace` (a resolved
  /// face): plain DejaVu Sans for the condensed cut, `drawnFace` itself for any other.
  static std::string layoutFace(const std::string& drawnFace);
  /// What Qt's font database has (needs the application's Qt objects).
  static bool installedHere(std::string_view face);
};

}  // namespace qrv::framework
