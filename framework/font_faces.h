#pragma once
// Font faces: the program names the faces of the system it was made for ("굴림", "Tahoma",
// "MS Sans Serif"); this maps each to a face installed here. Korean faces become Nanum
// Gothic (fonts-nanum), a sans-serif Hangul face of the same role as Gulim and Dotum. The
// Western dialog faces become DejaVu Sans Condensed (fonts-dejavu-extra), whose metrics are
// close to the templates' face: at their 8 points its dialog units come to 6 x 13 pixels as
// that face's do, and its texts are within a few per cent as wide, so texts drawn at a
// fixed pixel size get about the room they were given. Plain DejaVu Sans
// (fonts-dejavu-core) stands in where the condensed cut is missing. A face that is
// installed is used as it is. Qt's font fallback still finds Nanum for Hangul inside a
// Western face.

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
  /// What Qt's font database has (needs the application's Qt objects).
  static bool installedHere(std::string_view face);
};

}  // namespace qrv::framework
