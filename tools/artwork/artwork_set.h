#pragma once
// A set of pictures the artwork generator draws: each has a resource type ('B' bitmap,
// 'I' icon; an icon number may have several sizes), a number and a name, and draws
// itself with QPainter from its description. Nothing is hand-edited pixels.

#include <QImage>

#include <functional>
#include <string>
#include <vector>

namespace qrv::artwork {

struct PictureDef {
  char type;
  int id;
  std::string name;
  std::function<QImage()> draw;
};

/// The framework's demo set (the framework's tests).
std::vector<PictureDef> demoSet();
/// The program's own pictures (ui/).
std::vector<PictureDef> programSet();
/// The main page's and the profile list's bitmaps (ui/).
std::vector<PictureDef> pageSet();
/// The Wireless Inspector's own list pictures (part of the program's set; the rest of
/// its image list comes from the page set).
std::vector<PictureDef> scanDialogPictures();
/// The popup notices' bitmaps, part of the program's set.
std::vector<PictureDef> popupPictures();

}  // namespace qrv::artwork
