/*
 * Walks the driver's scan reply and copies out the fields of its items. parse relies on items for
 * the bounds checks: items cuts the reply into views of at least kFieldsEnd bytes, and readItem
 * then reads fixed offsets without checking again. The views point into the reply, so they last no
 * longer than its bytes.
 */
#include "driver/bssid_list.h"

#include <algorithm>

namespace qrv::driver {

namespace {
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Offsets within an item.
constexpr size_t kBssidAt = 4;
constexpr size_t kSsidLengthAt = 12;
constexpr size_t kSsidAt = 16;
constexpr size_t kSsidMax = 32;
constexpr size_t kPrivacyAt = 48;
constexpr size_t kRssiAt = 52;
constexpr size_t kNetworkTypeAt = 56;
constexpr size_t kModeAt = 92;

BssidItem readItem(std::span<const uint8_t> item) {
  BssidItem out;
  std::copy_n(item.begin() + kBssidAt, out.bssid.size(), out.bssid.begin());
  const size_t ssidLength = std::min<size_t>(u32At(item, kSsidLengthAt), kSsidMax);
  out.ssid.assign(reinterpret_cast<const char*>(item.data() + kSsidAt), ssidLength);
  out.privacy = u32At(item, kPrivacyAt);
  out.rssi = static_cast<int32_t>(u32At(item, kRssiAt));
  out.networkType = u32At(item, kNetworkTypeAt);
  out.infrastructureMode = u32At(item, kModeAt);
  return out;
}
}  // namespace

std::vector<BssidItem> BssidList::parse(std::span<const uint8_t> reply) {
  std::vector<BssidItem> out;
  for (std::span<const uint8_t> item : items(reply)) out.push_back(readItem(item));
  return out;
}

std::vector<std::span<const uint8_t>> BssidList::items(std::span<const uint8_t> reply) {
  std::vector<std::span<const uint8_t>> items;
  if (reply.size() < 4) return items;
  const uint64_t count = u32At(reply, 0);
  // A reply of 304 bytes has 300 after the count, so it may announce at most 3 items; a count of 4
  // gives an empty list.
  if (count == 0 || count > (reply.size() - 4) / kMinBytesPerItem) return items;
  size_t at = 4;
  for (uint64_t i = 0; i < count; ++i) {
    if (reply.size() - at < 4) break;
    const size_t length = u32At(reply, at);
    // The lower bound covers readItem's last read (offset 92 plus 4 bytes) and keeps the walk
    // moving forward.
    if (length < kFieldsEnd || length > reply.size() - at) break;
    items.push_back(reply.subspan(at, length));
    at += length;
  }
  return items;
}

}  // namespace qrv::driver
