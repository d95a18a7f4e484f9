#pragma once
// The OIDs of one simulated adapter: queries encode the adapter's state in the NDIS
// structures, sets decode them (every length checked) and change the world.

#include "sim/world.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qrv::sim {

class NdisOids {
 public:
  explicit NdisOids(World& world) : world_(world) {}

  /// Answers `oid` for adapter `a` into `value`; returns the error (0 on success).
  uint32_t queryLocked(int a, uint32_t oid, std::vector<uint8_t>& value);
  /// Sets `oid` on adapter `a` to `value`; returns the error (0 on success).
  uint32_t setLocked(int a, uint32_t oid, std::span<const uint8_t> value);

 private:
  uint32_t queryWirelessLocked(SimAdapter& ad, uint32_t oid, std::vector<uint8_t>& value);
  uint32_t setWirelessLocked(int a, uint32_t oid, std::span<const uint8_t> value);
  uint32_t setSsidLocked(int a, std::span<const uint8_t> value);
  uint32_t setWepLocked(SimAdapter& ad, std::span<const uint8_t> value);
  uint32_t setKeyLocked(SimAdapter& ad, std::span<const uint8_t> value);
  uint32_t setDwordLocked(int a, uint32_t oid, std::span<const uint8_t> value);
  void traceSet(const SimAdapter& ad, uint32_t oid, std::span<const uint8_t> value);
  std::vector<uint8_t> bssidList(const SimAdapter& ad) const;

  World& world_;
};

}  // namespace qrv::sim
