#pragma once
// The NDIS object identifiers the program queries and sets through the driver channel,
// with the values it relies on.

#include <cstdint>

namespace qrv::driver {

// General objects.
inline constexpr uint32_t kOidGenMediaConnectStatus = 0x00010114;  ///< 0 connected, 1 disconnected
inline constexpr uint32_t kOidGenLinkSpeed = 0x00010107;           ///< in units of 100 bit/s
inline constexpr uint32_t kOidGenPhysicalMedium = 0x00010202;

// Physical media of kOidGenPhysicalMedium.
inline constexpr uint32_t kMediumWirelessLan = 1;
inline constexpr uint32_t kMedium1394 = 7;
inline constexpr uint32_t kMediumNative80211 = 9;

// 802.11 objects.
inline constexpr uint32_t kOid80211Ssid = 0x0D010102;
inline constexpr uint32_t kOid80211InfrastructureMode = 0x0D010108;
inline constexpr uint32_t kOid80211NetworkTypesSupported = 0x0D010203;
inline constexpr uint32_t kOid80211NetworkTypeInUse = 0x0D010204;
inline constexpr uint32_t kOid80211Rssi = 0x0D010206;
inline constexpr uint32_t kOid80211Configuration = 0x0D010211;

// Network types of the 802.11 network-type objects.
inline constexpr uint32_t kNetworkTypeFh = 0;
inline constexpr uint32_t kNetworkTypeDs = 1;      ///< 802.11b
inline constexpr uint32_t kNetworkTypeOfdm5 = 2;   ///< 802.11a
inline constexpr uint32_t kNetworkTypeOfdm24 = 3;  ///< 802.11g

// Infrastructure modes.
inline constexpr uint32_t kModeIbss = 0;

}  // namespace qrv::driver
