#pragma once
// The display-devices port on the simulated notebook: the scenario's display strings.

#include "platform/display_devices.h"

#include <string>
#include <vector>

namespace qrv::sim {

class SimDisplayDevices final : public platform::DisplayDevices {
 public:
  explicit SimDisplayDevices(std::vector<std::string> strings) : strings_(std::move(strings)) {}
  bool enumDisplayDevices(uint32_t index, platform::DisplayDevice& out) override;

 private:
  std::vector<std::string> strings_;
};

}  // namespace qrv::sim
