#pragma once
// Reading the driver's scan list (NDIS_802_11_BSSID_LIST_EX): a 32-bit item count, then
// the items one after another, each beginning with its own length in bytes (the step to
// the next item). The reply comes from outside the program, so it is read defensively:
//  - a list is trusted only when it holds at least 100 bytes per announced item after
//    the count; otherwise it counts as empty;
//  - an item whose length is below the fields read (96 bytes) or that runs past the
//    reply ends the walk; the items before it stay;
//  - an SSID length above 32 is cut to 32.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qrv::driver {

/// The fields of one scan-list item the program reads.
struct BssidItem {
  std::array<uint8_t, 6> bssid{};
  std::string ssid;              ///< up to 32 bytes, as the driver gave them
  uint32_t privacy = 0;
  int32_t rssi = 0;              ///< dBm
  uint32_t networkType = 0;      ///< network type in use
  uint32_t infrastructureMode = 0;  ///< 0 = IBSS (ad hoc)
};

struct BssidList {
  /// Bytes per announced item a list must hold to be trusted.
  static constexpr size_t kMinBytesPerItem = 100;
  /// The fields read end at this offset within an item.
  static constexpr size_t kFieldsEnd = 96;

  /// The items of `reply` in order (empty for an untrusted or short reply).
  static std::vector<BssidItem> parse(std::span<const uint8_t> reply);
  /// The same walk, giving each item's bytes (its own length, at least kFieldsEnd) as a
  /// view into `reply`.
  static std::vector<std::span<const uint8_t>> items(std::span<const uint8_t> reply);
};

}  // namespace qrv::driver
