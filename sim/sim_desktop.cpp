#include "sim/sim_desktop.h"

namespace qrv::sim {

using namespace qrv::platform;

SimDesktop::SimDesktop(const MachineSetup& m)
    : screen_{0, 0, m.screenWidth, m.screenHeight}, screenSaver_(m.screenSaver) {
  const int32_t s = m.taskbarSize;
  if (m.taskbarEdge == "bottom") taskbar_ = {0, m.screenHeight - s, m.screenWidth, m.screenHeight};
  if (m.taskbarEdge == "top") taskbar_ = {0, 0, m.screenWidth, s};
  if (m.taskbarEdge == "left") taskbar_ = {0, 0, s, m.screenHeight};
  if (m.taskbarEdge == "right") taskbar_ = {m.screenWidth - s, 0, m.screenWidth, m.screenHeight};
}

}  // namespace qrv::sim
