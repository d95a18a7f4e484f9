#pragma once
// One row of the profile list: what the list read of a profile for the adapter shown,
// owned by its row. The list operations that fill and reorder rows build on this
// record; the editor load (ProfileStore::loadForEdit) starts from it.

#include <cstdint>
#include <string>

namespace qrv::profiles {

struct ProfileListEntry {
  std::string name;            ///< the profile name, at most 30 bytes
  int32_t order = 0;           ///< Order; 0x7F000000 when the profile has none; -1 = not ordered
  uint32_t supported = 1;      ///< the displayed adapter can use the profile (always 1 for wired)
  std::string ssid;            ///< the network name (empty for wired profiles)
  uint32_t isWireless = 0;     ///< 802.11NIC
  uint32_t inUse = 0;          ///< the row is marked as the profile in use
  uint32_t autoSwitch = 0;     ///< Switch (wireless only; 0 for wired)
  uint32_t unordered = 0;      ///< ConstructAdhoc of a wireless profile, DHCPIP of a wired one
  uint32_t bandOrIp = 0;       ///< 80211mode of a wireless profile, Ip of a wired one
  uint32_t ibssOrGateway = 0;  ///< IBSS of a wireless profile, Gateway of a wired one
};

}  // namespace qrv::profiles
