// The wired probe's tests on a frame read from the driver. Input: 6 bytes of station
// address, 4 bytes of gateway, then the frame as the read delivered it (any length).
// The frame is copied to a buffer of exactly its length, so a look past its end trips
// the address sanitizer; each verdict is checked against the bytes themselves.

#include "engine/arp_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace qrv::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  arp::Mac station;
  std::memcpy(station.data(), data, 6);
  uint32_t gateway = 0;
  std::memcpy(&gateway, data + 6, 4);
  const size_t n = size - 10;
  std::unique_ptr<uint8_t[]> frame(new uint8_t[n == 0 ? 1 : n]);
  if (n != 0) std::memcpy(frame.get(), data + 10, n);
  const std::span<const uint8_t> f(frame.get(), n);

  const bool answer = arp::isAnswer(f, station, gateway);
  const bool expectAnswer = n >= 32 && std::memcmp(f.data(), station.data(), 6) == 0 &&
                            std::memcmp(f.data() + arp::kSenderIpAt, &gateway, 4) == 0;
  if (answer != expectAnswer) std::abort();
  const bool own = arp::isFromStation(f, station);
  if (own != (n >= 12 && std::memcmp(f.data() + arp::kSourceAt, station.data(), 6) == 0)) std::abort();
  const auto mac = arp::stationAddress(f);
  if (mac.has_value() != (n >= 6) || (mac && std::memcmp(mac->data(), f.data(), 6) != 0)) std::abort();

  // A request built from the input answers itself only when addressed back to the
  // station, which a broadcast never is unless the station is all ones.
  const arp::RequestFrame request = arp::buildRequest(station, gateway, gateway);
  const bool broadcastStation = std::all_of(station.begin(), station.end(), [](uint8_t b) { return b == 0xFF; });
  if (arp::isAnswer(request, station, gateway) != broadcastStation) std::abort();
  if (!arp::isFromStation(request, station)) std::abort();
  return 0;
}
