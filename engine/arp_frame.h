#pragma once
// The ARP frames of the wired probe: the 60-byte Ethernet II request it sends for a
// gateway, and the tests it makes on the frames it reads back from the driver.
//
// Frames read from the driver are untrusted: every test here takes the bytes the read
// delivered (any length, 0 included) and looks only at offsets inside them. A frame too
// short to hold a field never matches on it.
//
// Addresses are IPv4 in their registry form (the 4 bytes in memory are the octets in
// order, platform/ipv4_dword.h), so they go into a frame byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qrv::engine::arp {

using Mac = std::array<uint8_t, 6>;
using RequestFrame = std::array<uint8_t, 60>;

/// Room of one frame read from the driver.
inline constexpr size_t kReadBufferBytes = 1520;

/// Offsets in a frame.
inline constexpr size_t kDestinationAt = 0;
inline constexpr size_t kSourceAt = 6;
inline constexpr size_t kSenderIpAt = 28;
inline constexpr size_t kTargetIpAt = 38;

/// The broadcast ARP request from `station` (its hardware address) and `senderIp` for
/// `targetIp`; the padding after the ARP body is zero.
RequestFrame buildRequest(const Mac& station, uint32_t senderIp, uint32_t targetIp);

/// Puts another sender and target address into a request built by buildRequest.
void setAddresses(RequestFrame& frame, uint32_t senderIp, uint32_t targetIp);

/// Whether `frame` is the answer for `gateway`: addressed to `station` (bytes 0 to 5)
/// and carrying `gateway` as sender protocol address (bytes 28 to 31). Nothing else of
/// the frame is looked at, as the driver may hand over replies of any shape.
bool isAnswer(std::span<const uint8_t> frame, const Mac& station, uint32_t gateway);

/// Whether `frame` came from `station` itself (its source address, bytes 6 to 11).
bool isFromStation(std::span<const uint8_t> frame, const Mac& station);

/// The station address from the value of OID_802_3_CURRENT_ADDRESS: its first six
/// bytes; none when the value is shorter.
std::optional<Mac> stationAddress(std::span<const uint8_t> oidValue);

}  // namespace qrv::engine::arp
