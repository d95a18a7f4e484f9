#pragma once
// The print-spooler port: the local printers and printer connections, and the user's
// default printer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform {

/// Flags of enumPrinters, with the system's values.
inline constexpr uint32_t kPrinterEnumLocal = 0x2;
inline constexpr uint32_t kPrinterEnumConnections = 0x4;

/// The spooler. Thread-safe.
class Spooler {
 public:
  virtual ~Spooler() = default;
  /// The names of the printers of the kinds in `flags` (local and/or connections), in
  /// the spooler's order. False when the spooler cannot be asked.
  virtual bool enumPrinters(uint32_t flags, std::vector<std::string>& names) = 0;
  /// Makes printer `name` the user's default printer; false (nothing changed) for a
  /// name the spooler does not know.
  virtual bool setDefaultPrinter(std::string_view name) = 0;
  /// The default printer's name, empty when there is none.
  virtual std::string defaultPrinter() = 0;
};

}  // namespace qrv::platform
