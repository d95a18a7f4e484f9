#include "sim/sim_desktop.h"

namespace qrv::sim {

using namespace qrv::platform;

namespace {
// The strip of a hidden taskbar that stays on the screen.
constexpr int32_t kHiddenTaskbarShows = 2;
}  // namespace

SimDesktop::SimDesktop(const MachineSetup& m)
    : screen_{0, 0, m.screenWidth, m.screenHeight}, screenSaver_(m.screenSaver) {
  const int32_t s = m.taskbarSize;
  if (m.taskbarEdge == "bottom") taskbar_ = {0, m.screenHeight - s, m.screenWidth, m.screenHeight};
  if (m.taskbarEdge == "top") taskbar_ = {0, 0, m.screenWidth, s};
  if (m.taskbarEdge == "left") taskbar_ = {0, 0, s, m.screenHeight};
  if (m.taskbarEdge == "right") taskbar_ = {m.screenWidth - s, 0, m.screenWidth, m.screenHeight};
  if (m.taskbarHidden && s > kHiddenTaskbarShows) {
    // Pushed out over its own edge, as an automatically hidden taskbar waits.
    const int32_t out = s - kHiddenTaskbarShows;
    if (m.taskbarEdge == "bottom") taskbar_ = {taskbar_.left, taskbar_.top + out, taskbar_.right, taskbar_.bottom + out};
    if (m.taskbarEdge == "top") taskbar_ = {taskbar_.left, taskbar_.top - out, taskbar_.right, taskbar_.bottom - out};
    if (m.taskbarEdge == "left") taskbar_ = {taskbar_.left - out, taskbar_.top, taskbar_.right - out, taskbar_.bottom};
    if (m.taskbarEdge == "right") taskbar_ = {taskbar_.left + out, taskbar_.top, taskbar_.right + out, taskbar_.bottom};
  }
}

}  // namespace qrv::sim
