#pragma once
// The default printer of a profile: the printers the spooler knows, for the TCP/IP
// page's printer box, and making a profile's printer the user's default while its
// TCP/IP settings are applied. Spooler failures are never reported: the list is then
// empty, or the default printer stays as it was.
//
// Trace lines, channel "printer":
//   default "NAME"                        the spooler made NAME the default printer
//   default "NAME" refused by the spooler  the spooler does not know NAME (nothing changed)

#include "platform/spooler.h"
#include "platform/trace.h"

#include <string>
#include <string_view>
#include <vector>

namespace qrv::netconfig {

class DefaultPrinter {
 public:
  struct Ports {
    platform::Spooler& spooler;
    platform::Trace& trace;
  };
  explicit DefaultPrinter(Ports ports) : ports_(ports) {}

  /// The names of the local printers and the printer connections, in the spooler's
  /// order; empty when the spooler cannot be asked.
  std::vector<std::string> list() const;

  /// Makes printer `name` the user's default printer. An empty name makes no call at
  /// all; a name the spooler does not know changes nothing. The outcome is traced, not
  /// returned: the apply does not look at it.
  void makeDefault(std::string_view name) const;

 private:
  Ports ports_;
};

}  // namespace qrv::netconfig
