/*
 * Picks a usable font face: a listed Korean name gives the Hangul face without asking what is
 * installed, an installed face stays as it is, and everything else, an empty name included, falls
 * to the Western face. The overloads without a lookup ask Qt's font database.
 */
#include "framework/font_faces.h"

#include <QFontDatabase>

#include <array>

namespace qrv::framework {

namespace {
constexpr std::array<std::string_view, 8> kKorean = {"굴림", "굴림체", "돋움", "돋움체", "바탕", "Gulim", "Dotum", "Batang"};
constexpr const char* kWesternCondensed = "DejaVu Sans Condensed";
constexpr const char* kWesternPlain = "DejaVu Sans";
}  // namespace

bool FontFaces::installedHere(std::string_view face) {
  return QFontDatabase::hasFamily(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
}

const char* FontFaces::westernFace(const Installed& installed) {
  return installed(kWesternCondensed) ? kWesternCondensed : kWesternPlain;
}

const char* FontFaces::westernFace() { return westernFace(installedHere); }

std::string FontFaces::resolve(const std::string& face, const Installed& installed) {
  // Tested before the installed check, so an installed "Gulim" is still replaced.
  for (auto k : kKorean) {
    if (face == k) return koreanFace();
  }
  if (!face.empty() && installed(face)) return face;
  return westernFace(installed);
}

std::string FontFaces::layoutFace(const std::string& drawnFace) {
  return drawnFace == kWesternCondensed ? kWesternPlain : drawnFace;
}

std::string FontFaces::resolve(const std::string& face) { return resolve(face, installedHere); }

}  // namespace qrv::framework
