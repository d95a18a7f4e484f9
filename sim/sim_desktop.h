#pragma once
// The desktop port on the simulated notebook: the scenario's screen and taskbar, and
// a screen saver the timeline turns on and off.

#include "platform/desktop.h"
#include "sim/scenario.h"

#include <atomic>

namespace qrv::sim {

class SimDesktop final : public platform::Desktop {
 public:
  explicit SimDesktop(const MachineSetup& machine);
  platform::Rect screenRect() override { return screen_; }
  platform::Rect taskbarRect() override { return taskbar_; }
  bool screenSaverRunning() override { return screenSaver_.load(); }
  void setScreenSaver(bool on) { screenSaver_ = on; }

 private:
  platform::Rect screen_;
  platform::Rect taskbar_;
  std::atomic<bool> screenSaver_;
};

}  // namespace qrv::sim
