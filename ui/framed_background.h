#pragma once
// The framed background of the dialogs: a light border around an inner panel in the
// scheme's background colour with a thin outline and a two-line shadow along its right
// and bottom edges. The dialog makes the picture once for its size and copies it at
// (0,0) when it paints.

#include "framework/window.h"
#include "ui/colour_scheme.h"

#include <QImage>

namespace qrv::ui {

/// The background picture of `window`: one pixel wider and higher than its client area.
QImage paintFramedBackground(const framework::Window& window, const ColourScheme& scheme);
/// The same for a client area of `width` x `height`.
QImage paintFramedBackground(int width, int height, const ColourScheme& scheme);

}  // namespace qrv::ui
