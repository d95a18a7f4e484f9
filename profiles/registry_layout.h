#pragma once
// Where and how profiles live in the registry: the root key below HKEY_USERS (shared by
// every user of the machine, and also home of the options and the two markers), one
// subkey per profile named by the profile, and the value names and numbers of the
// current layout ("3.0"). Subkeys without that version are profiles of the previous
// layout and every reader here leaves them alone.

#include <cstdint>
#include <string_view>

namespace qrv::profiles {

/// The root key, below HKEY_USERS.
inline constexpr std::string_view kRootKeyPath = ".DEFAULT\\Software\\Quorvane";

/// Longest profile (and key) name in bytes; enumerations read names into 31 bytes and
/// skip longer ones.
inline constexpr size_t kMaxNameBytes = 30;
inline constexpr uint32_t kNameBufferBytes = 31;

/// The version text of the current layout, stored as 4 bytes with its NUL.
inline constexpr std::string_view kProfileVersion = "3.0";

/// `Order` of a profile outside the switching order (ad hoc builders, wired DHCP).
inline constexpr uint32_t kUnordered = 0xFFFFFFFFu;
/// The order a reader gives a profile without `Order`, and the bound below which
/// orders count for the next order.
inline constexpr uint32_t kOrderAfterAll = 0x7F000000u;

/// Bands as `80211mode` stores them (the NDIS network types).
inline constexpr uint32_t kBandB = 1;
inline constexpr uint32_t kBandA = 2;
inline constexpr uint32_t kBandG = 3;
/// Bits of an adapter's supportedBands.
inline constexpr uint32_t kBandBitA = 1u << 0;
inline constexpr uint32_t kBandBitB = 1u << 1;
inline constexpr uint32_t kBandBitG = 1u << 2;

/// Default `DSConfig` of a profile without one: channel 36 on 802.11a, else channel 11.
inline constexpr uint32_t kDefaultFrequencyA = 5180000;
inline constexpr uint32_t kDefaultFrequency = 2462000;

/// Whether an adapter with `supportedBands` can use band value `band`: 1 (b) needs
/// bit 1, 2 (a) bit 0, 3 (g) bit 2; any other value is unsupported.
inline bool bandSupported(uint32_t band, uint32_t supportedBands) {
  switch (band) {
    case kBandB: return (supportedBands & kBandBitB) != 0;
    case kBandA: return (supportedBands & kBandBitA) != 0;
    case kBandG: return (supportedBands & kBandBitG) != 0;
    default: return false;
  }
}

/// Value names of a profile key.
namespace value {
inline constexpr const char* kOrder = "Order";
inline constexpr const char* kProfileVer = "ProfileVer";
inline constexpr const char* kWireless = "802.11NIC";
inline constexpr const char* kIbss = "IBSS";
inline constexpr const char* kBand = "80211mode";
inline constexpr const char* kDsConfig = "DSConfig";
inline constexpr const char* kSsid = "SSID";
inline constexpr const char* kPrivacy = "Privacy";
inline constexpr const char* kConstructAdhoc = "ConstructAdhoc";
inline constexpr const char* kAuth = "Auth";
inline constexpr const char* kEncryption = "Encryption";
inline constexpr const char* kKey = "Key";
inline constexpr const char* kKeyData = "KeyData";
inline constexpr const char* kSwitch = "Switch";
inline constexpr const char* kDhcpIp = "DHCPIP";
inline constexpr const char* kDhcpDns = "DHCPDNS";
inline constexpr const char* kIp = "Ip";
inline constexpr const char* kSubnet = "Subnet";
inline constexpr const char* kGateway = "Gateway";
inline constexpr const char* kDns1 = "Dns1";
inline constexpr const char* kDns2 = "Dns2";
inline constexpr const char* kPrinter = "Printer";
// Markers in the root key.
inline constexpr const char* kActiveProfile = "ActiveProfile80211";
inline constexpr const char* kCandidateProfile = "CandidateProfile80211";
}  // namespace value

/// Numbers of the message catalogue this room reports with (the caller shows the text).
namespace message {
inline constexpr int kWriteError = 4;       ///< "Error on writing registry!"
inline constexpr int kNotExist = 7;         ///< "Profile is not exist."
inline constexpr int kDamaged = 11;         ///< "Profile is damaged\nCan't process further."
inline constexpr int kInUse = 29;           ///< "In use"
inline constexpr int kBandMismatch = 57;    ///< "Wireless mode is mismatch to current device "
inline constexpr int kKindMismatch = 62;    ///< "The profile and device is mismatched"
}  // namespace message
/// Notice number of a successful save ("Profile \"%s\" is saved successfully").
inline constexpr int kNoticeSaved = 0;

}  // namespace qrv::profiles
