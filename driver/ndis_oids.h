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

// 802.3 objects.
inline constexpr uint32_t kOid8023CurrentAddress = 0x01010102;  ///< 6-byte station address

// 802.11 objects.
inline constexpr uint32_t kOid80211Bssid = 0x0D010101;          ///< 6-byte access point address
inline constexpr uint32_t kOid80211Ssid = 0x0D010102;           ///< NDIS_802_11_SSID, 36 bytes
inline constexpr uint32_t kOid80211InfrastructureMode = 0x0D010108;
inline constexpr uint32_t kOid80211AddWep = 0x0D010113;         ///< NDIS_802_11_WEP
inline constexpr uint32_t kOid80211Disassociate = 0x0D010115;   ///< 4 bytes of no meaning
inline constexpr uint32_t kOid80211AuthenticationMode = 0x0D010118;
inline constexpr uint32_t kOid80211BssidListScan = 0x0D01011A;
inline constexpr uint32_t kOid80211EncryptionStatus = 0x0D01011B;
inline constexpr uint32_t kOid80211AddKey = 0x0D01011D;         ///< NDIS_802_11_KEY
inline constexpr uint32_t kOid80211NetworkTypesSupported = 0x0D010203;
inline constexpr uint32_t kOid80211NetworkTypeInUse = 0x0D010204;
inline constexpr uint32_t kOid80211Rssi = 0x0D010206;
inline constexpr uint32_t kOid80211Configuration = 0x0D010211;
inline constexpr uint32_t kOid80211BssidList = 0x0D010217;      ///< NDIS_802_11_BSSID_LIST_EX

// Network types of the 802.11 network-type objects.
inline constexpr uint32_t kNetworkTypeFh = 0;
inline constexpr uint32_t kNetworkTypeDs = 1;      ///< 802.11b
inline constexpr uint32_t kNetworkTypeOfdm5 = 2;   ///< 802.11a
inline constexpr uint32_t kNetworkTypeOfdm24 = 3;  ///< 802.11g

// Infrastructure modes.
inline constexpr uint32_t kModeIbss = 0;
inline constexpr uint32_t kModeInfrastructure = 1;

// Encryption status values of kOid80211EncryptionStatus.
inline constexpr uint32_t kEncryptionWepEnabled = 0;
inline constexpr uint32_t kEncryptionDisabled = 1;
inline constexpr uint32_t kEncryptionTkipEnabled = 4;

/// Key index bit of the transmit key (ADD_KEY and ADD_WEP).
inline constexpr uint32_t kTransmitKeyBit = 0x80000000u;

}  // namespace qrv::driver
