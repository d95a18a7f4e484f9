#pragma once
// The spooler port on the simulated notebook: the scenario's printers and default printer.

#include "platform/spooler.h"
#include "platform/trace.h"
#include "sim/scenario.h"

#include <mutex>
#include <string>
#include <vector>

namespace qrv::sim {

class SimSpooler final : public platform::Spooler {
 public:
  SimSpooler(const std::vector<PrinterSetup>& printers, platform::Trace& trace);
  bool enumPrinters(uint32_t flags, std::vector<std::string>& names) override;
  bool setDefaultPrinter(std::string_view name) override;
  std::string defaultPrinter() override;

 private:
  std::mutex mutex_;
  std::vector<PrinterSetup> printers_;
  std::string default_;
  platform::Trace& trace_;
};

}  // namespace qrv::sim
