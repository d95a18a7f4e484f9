/*
 * Fills ARP requests field by field and matches received frames through one helper that checks the
 * length before it compares.
 */
#include "engine/arp_frame.h"

#include <algorithm>
#include <cstring>

namespace qrv::engine::arp {

namespace {
// Ethernet type ARP, hardware type Ethernet, protocol IPv4, lengths 6 and 4, request.
constexpr uint8_t kRequestHead[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};
// The head follows the two 6-byte addresses and is 10 bytes long, so it ends at 22, where the
// sender's hardware address starts.
constexpr size_t kHeadAt = 12;
constexpr size_t kSenderMacAt = 22;

bool fieldEquals(std::span<const uint8_t> frame, size_t at, const uint8_t* expected, size_t size) {
  // The first test keeps the unsigned subtraction from wrapping, as 20 - 28 would. A 30-byte frame
  // passes it but has only 2 of the 4 bytes at offset 28, so it fails the second.
  if (frame.size() < at || frame.size() - at < size) return false;
  return std::equal(expected, expected + size, frame.begin() + static_cast<std::ptrdiff_t>(at));
}
}  // namespace

RequestFrame buildRequest(const Mac& station, uint32_t senderIp, uint32_t targetIp) {
  // Zeroing also sets the target hardware address, bytes 32 to 37, which nothing below writes.
  RequestFrame f{};
  std::fill_n(f.begin() + kDestinationAt, 6, uint8_t{0xFF});
  std::copy(station.begin(), station.end(), f.begin() + kSourceAt);
  std::copy(std::begin(kRequestHead), std::end(kRequestHead), f.begin() + kHeadAt);
  std::copy(station.begin(), station.end(), f.begin() + kSenderMacAt);
  setAddresses(f, senderIp, targetIp);
  return f;
}

void setAddresses(RequestFrame& frame, uint32_t senderIp, uint32_t targetIp) {
  // Copied bytewise because offset 38 is not aligned for a uint32_t.
  std::memcpy(frame.data() + kSenderIpAt, &senderIp, 4);
  std::memcpy(frame.data() + kTargetIpAt, &targetIp, 4);
}

bool isAnswer(std::span<const uint8_t> frame, const Mac& station, uint32_t gateway) {
  uint8_t ip[4];
  std::memcpy(ip, &gateway, 4);
  return fieldEquals(frame, kDestinationAt, station.data(), station.size()) &&
         fieldEquals(frame, kSenderIpAt, ip, sizeof ip);
}

bool isFromStation(std::span<const uint8_t> frame, const Mac& station) {
  return fieldEquals(frame, kSourceAt, station.data(), station.size());
}

std::optional<Mac> stationAddress(std::span<const uint8_t> oidValue) {
  if (oidValue.size() < 6) return std::nullopt;
  Mac mac;
  std::copy_n(oidValue.begin(), 6, mac.begin());
  return mac;
}

}  // namespace qrv::engine::arp
