#pragma once
// Device priority: which adapter the system prefers, read from the order of the TCP/IP
// protocol's binding paths ("MS_TCPIP"). A path belongs to an adapter when its token
// holds the adapter's PnP instance identifier (case-sensitive substring).
//
// This file reads the order (what discovery needs to find the primary adapter); moving
// an adapter first and the policies that do it are added beside `query`.

#include "netconfig/adapter_entry.h"
#include "platform/binding_order.h"

#include <string_view>

namespace qrv::netconfig {

class AdapterTable;

/// The TCP/IP protocol component whose binding paths are ordered.
inline constexpr std::string_view kTcpipComponent = "MS_TCPIP";

class DevicePriority {
 public:
  /// `bindings` and `table` must outlive this object.
  DevicePriority(platform::BindingOrder& bindings, const AdapterTable& table);

  /// 1 when the first binding path that belongs to a known adapter of the table
  /// belongs to `adapter`, 2 when it belongs to another, 0 when the order cannot be
  /// read or no path belongs to a known adapter. An adapter whose PnP instance
  /// identifier is unknown (empty) belongs to no path: an empty text would occur in
  /// every token and make that adapter look first.
  int query(const AdapterEntry& adapter) const;

 private:
  platform::BindingOrder& bindings_;
  const AdapterTable& table_;
};

}  // namespace qrv::netconfig
