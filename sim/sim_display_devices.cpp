/*
 * Enumerates a fixed list of display strings; names count from 1, so index 0 yields DISPLAY1, and
 * false ends the enumeration.
 */
#include "sim/sim_display_devices.h"

namespace qrv::sim {

using namespace qrv::platform;

bool SimDisplayDevices::enumDisplayDevices(uint32_t index, DisplayDevice& out) {
  if (index >= strings_.size()) return false;
  out.deviceName = "\\\\.\\DISPLAY" + std::to_string(index + 1);
  out.deviceString = strings_[index];
  out.stateFlags = index == 0 ? 0x5u : 0x0u;
  return true;
}

}  // namespace qrv::sim
