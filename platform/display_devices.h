#pragma once
// The display-devices port: the system's list of display adapters, as its
// display-device enumeration gives them.

#include <cstdint>
#include <string>

namespace qrv::platform {

/// One display device.
struct DisplayDevice {
  std::string deviceName;    ///< "\\.\DISPLAY1"
  std::string deviceString;  ///< the adapter's description, e.g. "NVIDIA GeForce FX Go5200"
  uint32_t stateFlags = 0;   ///< 0x4 primary device, 0x1 attached to the desktop
};

/// The port. Thread-safe.
class DisplayDevices {
 public:
  virtual ~DisplayDevices() = default;
  /// The device at `index` (from 0); false past the last one.
  virtual bool enumDisplayDevices(uint32_t index, DisplayDevice& out) = 0;
};

}  // namespace qrv::platform
