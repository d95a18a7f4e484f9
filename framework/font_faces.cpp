/*
 * Maps a requested face name by exact match against a fixed Korean list, then by a lookup in Qt's
 * font database, with the Western face as the last resort.
 */
#include "framework/font_faces.h"

#include <QFontDatabase>

#include <array>
#include <string_view>

namespace qrv::framework {

std::string FontFaces::resolve(const std::string& face) {
  static constexpr std::array<std::string_view, 8> kKorean = {
      "굴림", "굴림체", "돋움", "돋움체", "바탕", "Gulim", "Dotum", "Batang"};
  for (auto k : kKorean) {
    if (face == k) return koreanFace();
  }
  if (face.empty()) return westernFace();
  if (QFontDatabase::hasFamily(QString::fromStdString(face))) return face;
  return westernFace();
}

}  // namespace qrv::framework
