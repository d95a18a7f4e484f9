#pragma once
// The IP helper port: the system's view of each adapter's TCP/IP state (addresses,
// gateway, DHCP, DNS servers), its interface table, DHCP release and renewal, and the
// address-change notification. Addresses are dotted texts as the system gives them
// ("0.0.0.0" when an adapter has none); ipv4FromText/ipv4ToText convert.

#include "platform/sync.h"
#include "platform/win_errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform {

/// An IPv4 address as 4 octets in the order of the dotted form.
using Ipv4 = std::array<uint8_t, 4>;

/// "a.b.c.d" of an address.
std::string ipv4ToText(const Ipv4& address);
/// The address of a strict dotted text (four decimal octets 0-255), or none.
std::optional<Ipv4> ipv4FromText(std::string_view text);

/// One address with its mask, as texts.
struct IpAddressText {
  std::string address = "0.0.0.0";
  std::string mask = "0.0.0.0";
};

/// One adapter as the IP helper lists it.
struct IpAdapterInfo {
  std::string adapterName;   ///< the adapter's GUID in braces, "{...}"
  std::string description;
  uint32_t index = 0;        ///< interface index
  uint32_t type = 6;         ///< 6 Ethernet, 71 IEEE 802.11
  std::array<uint8_t, 6> physicalAddress{};
  bool dhcpEnabled = false;
  std::vector<IpAddressText> addresses;  ///< at least one entry; "0.0.0.0" when none
  std::vector<IpAddressText> gateways;   ///< at least one entry; "0.0.0.0" when none
  std::string dhcpServer = "0.0.0.0";
};

/// An adapter's DNS servers (the fixed ones, else those from DHCP).
struct IpPerAdapterInfo {
  std::vector<std::string> dnsServers;
};

/// One row of the interface table.
struct IfRow {
  std::string name;          ///< "\DEVICE\TCPIP_{GUID}"
  uint32_t index = 0;
  uint32_t type = 6;
  uint32_t operStatus = 0;   ///< 1 connected, 0 not
  std::array<uint8_t, 6> physicalAddress{};
};

/// The IP helper. Thread-safe. Every call reports with a result of the system's
/// numbers (ERROR_SUCCESS on success).
class IpHelper {
 public:
  virtual ~IpHelper() = default;

  /// Every adapter bound to TCP/IP, in interface-index order. ERROR_NO_DATA when none.
  virtual uint32_t getAdaptersInfo(std::vector<IpAdapterInfo>& out) = 0;
  /// The DNS servers of interface `index`; ERROR_INVALID_PARAMETER for an unknown index.
  virtual uint32_t getPerAdapterInfo(uint32_t index, IpPerAdapterInfo& out) = 0;
  /// The interface table.
  virtual uint32_t getIfTable(std::vector<IfRow>& out) = 0;

  /// Gives up the DHCP lease of interface `index`. Fails for an unknown interface or
  /// one without DHCP. May take a moment (blocks the calling thread on the clock).
  virtual uint32_t ipReleaseAddress(uint32_t index) = 0;
  /// Asks for a DHCP lease for interface `index` and waits for it; ERROR_SEM_TIMEOUT when
  /// no DHCP server answered in time. Blocks the calling thread on the clock.
  virtual uint32_t ipRenewAddress(uint32_t index) = 0;

  /// Requests one address-change notification: `event` is set once, at the next change
  /// of any adapter's address, mask or gateway; then the request is used up. Returns
  /// ERROR_IO_PENDING. The helper shares ownership of `event` until it fires or is
  /// cancelled.
  virtual uint32_t notifyAddrChange(const std::shared_ptr<Event>& event) = 0;
  /// Drops a pending request for `event` without setting it; false when none was pending.
  virtual bool cancelAddrChangeNotify(const std::shared_ptr<Event>& event) = 0;
};

}  // namespace qrv::platform
