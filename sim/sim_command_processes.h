#pragma once
// The command-process port on the simulated notebook: netsh, ipconfig and net as the
// system runs them. A command takes the scenario's time, then changes the world and the
// registry as the system would, then ends with its exit code (0 done, 1 refused, 2 a
// service error). A terminated command changes nothing.

#include "platform/command_process.h"
#include "sim/command_parser.h"
#include "sim/service_states.h"
#include "sim/world.h"

namespace qrv::sim {

class SimCommandProcesses final : public platform::CommandProcesses {
 public:
  SimCommandProcesses(World& world, ServiceStates& services, bool administrator)
      : world_(world), services_(services), administrator_(administrator) {}

  std::shared_ptr<platform::Process> start(const std::vector<std::string>& argv, uint32_t* error) override;

 private:
  uint32_t durationMs(const ParsedCommand& c);
  /// Carries out the command; returns its exit code.
  uint32_t run(const ParsedCommand& c, std::string& note);
  uint32_t runOnInterface(const ParsedCommand& c, std::string& note);
  uint32_t runNet(const ParsedCommand& c, std::string& note);

  World& world_;
  ServiceStates& services_;
  bool administrator_;
};

}  // namespace qrv::sim
