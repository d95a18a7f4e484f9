#pragma once
// The simulated NdisQrv driver: takes one raw request buffer (the 33032-byte layout of
// ndis_protocol.h) with a control code, checks every length and offset in it, and
// answers in place as the real driver does. Adapter requests go to NdisOids and the
// world; driver requests (name length 0) are answered here.

#include "platform/handle_table.h"
#include "sim/ndis_oids.h"
#include "sim/world.h"

#include <cstdint>
#include <map>
#include <span>

namespace qrv::sim {

class NdisDevice {
 public:
  NdisDevice(World& world, platform::HandleTable& handles) : world_(world), handles_(handles), oids_(world) {}

  /// Handles request `code` for the handle `owner`. `request` holds the caller's input
  /// (at least `inSize` bytes are valid) and receives the reply; `*replyBytes` the
  /// number of bytes of the reply. Returns the error (0 on success); on failure the
  /// buffer is left as it was.
  uint32_t handle(uint64_t owner, uint32_t code, std::span<uint8_t> request, uint32_t& replyBytes);

  /// The adapter whose frames handle `owner` reads and writes (set by its last
  /// BeginFrames, cleared by EndFrames), or -1.
  int frameAdapterLocked(uint64_t owner) const;
  /// Forgets what handle `owner` set up (it was closed).
  void forgetLocked(uint64_t owner) { frameAdapter_.erase(owner); }

 private:
  struct Parsed {
    int adapter = -1;
    uint32_t dataLength = 0;
    std::span<uint8_t> data;  ///< the whole data area
  };
  uint32_t parse(std::span<uint8_t> request, bool needsAdapter, Parsed& out);
  uint32_t dispatchLocked(uint64_t owner, uint32_t code, Parsed& p, uint32_t& replyLength);
  uint32_t queryOidLocked(Parsed& p, uint32_t& replyLength);
  uint32_t setOidLocked(Parsed& p);
  uint32_t queryBindingLocked(Parsed& p, uint32_t& replyLength);
  uint32_t registerEventsLocked(Parsed& p);
  uint32_t fetchIndicationsLocked(Parsed& p, uint32_t& replyLength);
  uint32_t queryVersionLocked(Parsed& p, uint32_t& replyLength);
  uint32_t replyDword(Parsed& p, uint32_t value, uint32_t& replyLength);

  World& world_;
  platform::HandleTable& handles_;
  NdisOids oids_;
  std::map<uint64_t, int> frameAdapter_;
};

}  // namespace qrv::sim
