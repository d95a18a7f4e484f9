#pragma once
// TCP/IP configuration of one adapter: the registry side of its settings. Discovery
// asks here whether an adapter's DNS servers are automatic; setting addresses and DNS
// servers is added beside it.

#include "netconfig/adapter_entry.h"
#include "platform/registry.h"

#include <string>
#include <string_view>

namespace qrv::netconfig {


/// The key of an interface's TCP/IP settings, by the adapter GUID in braces.
std::string tcpipInterfaceKey(std::string_view guid);
/// The adapter GUID in braces of a driver device name ("\DEVICE\{GUID}": from the ninth
/// character on); empty when the name is shorter.
std::string adapterGuid(std::string_view deviceName);

class TcpipConfig {
 public:
  struct Ports {
    platform::Registry& registry;
  };
  explicit TcpipConfig(Ports ports) : ports_(ports) {}

  /// True when the adapter's DNS servers are not fixed: its "NameServer" value is
  /// missing or empty. False when the interface key cannot be opened with full access,
  /// or the value holds more than the 64 bytes read.
  bool dnsIsAutomatic(const AdapterEntry& adapter) const;

 private:
  Ports ports_;
};

}  // namespace qrv::netconfig
