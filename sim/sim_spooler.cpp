/*
 * Answers printer queries from its own copy of the scenario's printers and remembers which one is
 * the default. A mutex guards the calls, and changes of the default are traced.
 */
#include "sim/sim_spooler.h"

#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

using namespace qrv::platform;

SimSpooler::SimSpooler(const std::vector<PrinterSetup>& printers, Trace& trace) : printers_(printers), trace_(trace) {
  for (const PrinterSetup& p : printers_) {
    // With several printers marked default, the last one wins; with none, the name stays empty.
    if (p.isDefault) default_ = p.name;
  }
}

bool SimSpooler::enumPrinters(uint32_t flags, std::vector<std::string>& names) {
  std::lock_guard lk(mutex_);
  names.clear();
  for (const PrinterSetup& p : printers_) {
    if ((p.connection && (flags & kPrinterEnumConnections)) || (!p.connection && (flags & kPrinterEnumLocal))) {
      names.push_back(p.name);
    }
  }
  return true;
}

bool SimSpooler::setDefaultPrinter(std::string_view name) {
  std::lock_guard lk(mutex_);
  for (const PrinterSetup& p : printers_) {
    // Both sides are upper-cased to compare, but the default takes the scenario's spelling.
    if (wire::upper(p.name) == wire::upper(name)) {
      default_ = p.name;
      trace_.add("printer", "default " + p.name);
      return true;
    }
  }
  trace_.add("printer", "no printer named \"" + std::string(name) + "\"");
  return false;
}

std::string SimSpooler::defaultPrinter() {
  std::lock_guard lk(mutex_);
  return default_;
}

}  // namespace qrv::sim
