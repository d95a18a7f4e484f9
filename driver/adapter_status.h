#pragma once
// How the rooms below the engine (wireless control, TCP/IP configuration) report what an
// operation on an adapter is doing. The engine's state implements it: a status text goes
// into the adapter's field and, when the adapter is the one the main page shows, onto
// the page. Any thread may call.

#include "driver/adapter_entry.h"

#include <string_view>

namespace qrv::driver {

class AdapterStatus {
 public:
  virtual ~AdapterStatus() = default;
  /// The catalogue text `message` becomes the adapter's status (and the page's line
  /// when the adapter is shown). A null adapter changes nothing.
  virtual void setStatus(AdapterEntry* adapter, int message) = 0;
  /// `text` becomes the adapter's profile name (and the page's profile line).
  virtual void setProfileLine(AdapterEntry* adapter, std::string_view text) = 0;
  /// Whether `adapter` is the one the main page shows.
  virtual bool isCurrent(const AdapterEntry* adapter) const = 0;
};

}  // namespace qrv::driver
