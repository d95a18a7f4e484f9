#pragma once
// QtDesktop: the desktop port read from the real display through Qt: the primary screen,
// the taskbar as the part of the screen outside the available area, and no screen saver
// information (reported as not running). The simulated notebook supplies its own Desktop.

#include "platform/desktop.h"

namespace qrv::framework {

class QtDesktop final : public platform::Desktop {
 public:
  /// Needs a QGuiApplication for the calls.
  QtDesktop() = default;
  platform::Rect screenRect() override;
  platform::Rect taskbarRect() override;
  bool screenSaverRunning() override { return false; }
};

}  // namespace qrv::framework
