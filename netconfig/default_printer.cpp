/*
 * Lists the spooler's printers and sets the default one, passing calls straight through and
 * keeping no state.
 */
#include "netconfig/default_printer.h"

namespace qrv::netconfig {

std::vector<std::string> DefaultPrinter::list() const {
  std::vector<std::string> names;
  if (!ports_.spooler.enumPrinters(platform::kPrinterEnumLocal | platform::kPrinterEnumConnections, names)) {
    // Names that a failed call may have added are discarded.
    return {};
  }
  return names;
}

void DefaultPrinter::makeDefault(std::string_view name) const {
  if (name.empty()) return;
  const bool made = ports_.spooler.setDefaultPrinter(name);
  ports_.trace.add("printer", "default \"" + std::string(name) + "\"" + (made ? "" : " refused by the spooler"));
}

}  // namespace qrv::netconfig
