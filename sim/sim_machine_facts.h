#pragma once
// The machine-facts port on the simulated notebook: straight from the scenario.

#include "platform/machine_facts.h"
#include "sim/scenario.h"

#include <string>

namespace qrv::sim {

class SimMachineFacts final : public platform::MachineFacts {
 public:
  explicit SimMachineFacts(const MachineSetup& m) : machine_(m) {}
  bool isAdministrator() const override { return machine_.admin; }
  /// The scenario's locale, or the process's own when the scenario names none.
  uint32_t localeId() const override {
    return machine_.locale != 0 ? machine_.locale : platform::RealMachineFacts().localeId();
  }
  uint32_t osMajorVersion() const override { return machine_.osMajor; }
  std::string programPath() const override { return machine_.programPath; }

 private:
  MachineSetup machine_;
};

}  // namespace qrv::sim
