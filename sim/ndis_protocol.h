#pragma once
// The NdisQrv driver's request format as the simulated driver reads it: the control
// codes, the 33032-byte request layout and the OIDs it answers.

#include <cstddef>
#include <cstdint>

namespace qrv::sim::ndis {

// Request layout: adapter name, its length in bytes, data length (written back), data.
inline constexpr size_t kNameOffset = 0;
inline constexpr size_t kNameBytes = 256;
inline constexpr size_t kNameLengthOffset = 256;
inline constexpr size_t kDataLengthOffset = 260;
inline constexpr size_t kDataOffset = 264;
inline constexpr size_t kDataBytes = 32768;
inline constexpr size_t kRequestBytes = kDataOffset + kDataBytes;  // 33032

// Control codes.
inline constexpr uint32_t kQueryOid = 0x12C804;
inline constexpr uint32_t kQueryBinding = 0x12C80C;
inline constexpr uint32_t kSetOid = 0x12C814;
inline constexpr uint32_t kRegisterEvents = 0x12C818;
inline constexpr uint32_t kQueryWpaSupport = 0x12C81C;
inline constexpr uint32_t kFetchIndications = 0x12C820;
inline constexpr uint32_t kQueryRadioState = 0x12C824;
inline constexpr uint32_t kBeginFrames = 0x12C82C;
inline constexpr uint32_t kEndFrames = 0x12C830;
inline constexpr uint32_t kQueryVersion = 0x12C834;

inline constexpr size_t kIndicationRecordBytes = 258;
inline constexpr size_t kBindingHeaderBytes = 20;
inline constexpr size_t kBssidItemBytes = 120;

// OIDs.
inline constexpr uint32_t kOidGenLinkSpeed = 0x00010107;
inline constexpr uint32_t kOidGenMediaConnectStatus = 0x00010114;
inline constexpr uint32_t kOidGenPhysicalMedium = 0x00010202;
inline constexpr uint32_t kOid8023PermanentAddress = 0x01010101;
inline constexpr uint32_t kOid8023CurrentAddress = 0x01010102;
inline constexpr uint32_t kOid80211Bssid = 0x0D010101;
inline constexpr uint32_t kOid80211Ssid = 0x0D010102;
inline constexpr uint32_t kOid80211InfrastructureMode = 0x0D010108;
inline constexpr uint32_t kOid80211AddWep = 0x0D010113;
inline constexpr uint32_t kOid80211Disassociate = 0x0D010115;
inline constexpr uint32_t kOid80211AuthenticationMode = 0x0D010118;
inline constexpr uint32_t kOid80211BssidListScan = 0x0D01011A;
inline constexpr uint32_t kOid80211EncryptionStatus = 0x0D01011B;
inline constexpr uint32_t kOid80211AddKey = 0x0D01011D;
inline constexpr uint32_t kOid80211NetworkTypesSupported = 0x0D010203;
inline constexpr uint32_t kOid80211NetworkTypeInUse = 0x0D010204;
inline constexpr uint32_t kOid80211Rssi = 0x0D010206;
inline constexpr uint32_t kOid80211Configuration = 0x0D010211;
inline constexpr uint32_t kOid80211BssidList = 0x0D010217;

/// A short name of an OID for traces ("OID_802_11_SSID"), or null when unknown.
const char* oidName(uint32_t oid);

}  // namespace qrv::sim::ndis
