// The frame part of the world: an adapter's raw frame queue between BeginFrames and
// EndFrames, its own frames seen again, ARP answers of the gateway and hosts, and the
// segments' background traffic. See world.h.

#include "sim/world.h"

#include <algorithm>

namespace qrv::sim {

namespace {
constexpr size_t kMaxQueuedFrames = 64;
// The smallest Ethernet frame without its checksum. The ARP content ends at byte 42 and the rest
// stays zero.
constexpr size_t kArpFrameLength = 60;

Mac hostMac(const SimSegment& seg, const Ip& ip) {
  if (ip == seg.setup.gateway && seg.setup.gatewayMac != Mac{}) return seg.setup.gatewayMac;
  return Mac{0x00, 0x50, 0xBA, ip[1], ip[2], ip[3]};
}

std::vector<uint8_t> arpFrame(uint16_t op, const Mac& dst, const Mac& src, const Ip& senderIp,
                              const Mac& targetMac, const Ip& targetIp) {
  std::vector<uint8_t> f(kArpFrameLength, 0);
  std::copy(dst.begin(), dst.end(), f.begin());
  std::copy(src.begin(), src.end(), f.begin() + 6);
  // Bytes 12 to 21: the ARP type, Ethernet and IPv4 with their address lengths 6 and 4, then the
  // operation. Only the low byte of `op` is stored, enough for request (1) and reply (2).
  const uint8_t head[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, static_cast<uint8_t>(op)};
  std::copy(std::begin(head), std::end(head), f.begin() + 12);
  std::copy(src.begin(), src.end(), f.begin() + 22);
  std::copy(senderIp.begin(), senderIp.end(), f.begin() + 28);
  std::copy(targetMac.begin(), targetMac.end(), f.begin() + 32);
  std::copy(targetIp.begin(), targetIp.end(), f.begin() + 38);
  return f;
}

// 42 bytes are the 14 of the Ethernet header plus the 28 of ARP, so after a true result the target
// address at 38 to 41 can be read.
bool isArpRequest(const std::vector<uint8_t>& f) {
  return f.size() >= 42 && f[12] == 0x08 && f[13] == 0x06 && f[20] == 0x00 && f[21] == 0x01;
}
}  // namespace

void World::beginFramesLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  ad.framesOn = true;
  ad.rx.clear();
}

// Waiting reads are completed as aborted before they are dropped; otherwise their issuers would
// wait for frames that no longer come.
void World::endFramesLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  ad.framesOn = false;
  ad.rx.clear();
  for (PendingRead& r : ad.reads) r.io->complete(platform::ERROR_OPERATION_ABORTED, 0);
  ad.reads.clear();
}

// True means the read was completed at once from the queue. False means it is waiting, either from
// this call or from an earlier one with the same `io`. A frame longer than the buffer is cut and
// its tail is lost.
bool World::readFrameLocked(int a, uint64_t owner, const std::shared_ptr<platform::OverlappedIo>& io) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  for (const PendingRead& r : ad.reads) {
    if (r.io == io) return false;  // the same read is still under way
  }
  io->begin();
  if (!ad.rx.empty()) {
    std::vector<uint8_t> frame = std::move(ad.rx.front());
    ad.rx.pop_front();
    const size_t n = std::min(frame.size(), io->buffer().size());
    std::copy_n(frame.begin(), n, io->buffer().begin());
    io->complete(platform::ERROR_SUCCESS, static_cast<uint32_t>(n));
    return true;
  }
  ad.reads.push_back(PendingRead{owner, io});
  return false;
}

uint32_t World::writeFrameLocked(int a, const std::vector<uint8_t>& frame) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (ad.setup.frameWriteError != 0) return ad.setup.frameWriteError;
  // From a bare Ethernet header (14) to a header with a full 1500 byte payload (1514).
  if (frame.size() < 14 || frame.size() > 1514) return platform::ERROR_INVALID_PARAMETER;
  deliverFrameLocked(a, frame);  // the protocol driver sees its own sends too
  SimSegment* seg = attachedSegmentLocked(ad);
  // Without a segment the send still succeeds; only the sender's own copy exists.
  if (seg == nullptr) return platform::ERROR_SUCCESS;
  for (size_t o = 0; o < adapters_.size(); ++o) {
    if (static_cast<int>(o) != a && attachedSegmentLocked(adapters_[o]) == seg) deliverFrameLocked(static_cast<int>(o), frame);
  }
  if (isArpRequest(frame)) answerArpLocked(a, frame);
  return platform::ERROR_SUCCESS;
}

// Needs a frame that passed isArpRequest and an attached adapter, since neither the length nor the
// segment is checked again. An address nobody holds gets no reply.
void World::answerArpLocked(int a, const std::vector<uint8_t>& request) {
  SimSegment* seg = attachedSegmentLocked(adapters_[static_cast<size_t>(a)]);
  const Ip target{request[38], request[39], request[40], request[41]};
  const bool known = target == seg->setup.gateway ||
                     std::find(seg->setup.hosts.begin(), seg->setup.hosts.end(), target) != seg->setup.hosts.end();
  if (!known) return;
  Mac asker;
  Ip askerIp;
  std::copy_n(request.begin() + 22, 6, asker.begin());
  std::copy_n(request.begin() + 28, 4, askerIp.begin());
  std::vector<uint8_t> reply = arpFrame(2, asker, hostMac(*seg, target), target, asker, askerIp);
  // The segment is remembered by name and looked up again when the reply is due, so an adapter
  // that has changed networks meanwhile does not receive it.
  const std::string segName = seg->setup.name;
  scheduler_.post(scenario_.timing.arpReplyMs, [this, a, segName, reply] {
    Lock lock(*this);
    const SimSegment* now = attachedSegmentLocked(adapters_[static_cast<size_t>(a)]);
    if (now != nullptr && now->setup.name == segName) deliverFrameLocked(a, reply);
  });
}

// Waiting reads and queued frames never exist together: a read waits only when the queue is empty,
// and a frame is queued only when no read waits. The oldest read gets the frame.
void World::deliverFrameLocked(int a, std::vector<uint8_t> frame) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (!ad.framesOn || !ad.present) return;
  if (!ad.reads.empty()) {
    PendingRead r = std::move(ad.reads.front());
    ad.reads.pop_front();
    const size_t n = std::min(frame.size(), r.io->buffer().size());
    std::copy_n(frame.begin(), n, r.io->buffer().begin());
    r.io->complete(platform::ERROR_SUCCESS, static_cast<uint32_t>(n));
    return;
  }
  // When full, the oldest frame makes room for the newest.
  if (ad.rx.size() >= kMaxQueuedFrames) ad.rx.pop_front();
  ad.rx.push_back(std::move(frame));
}

// Covers all adapters, because one owner can have reads on several; reads of other owners keep
// their place.
void World::cancelReadsLocked(uint64_t owner) {
  for (SimAdapter& ad : adapters_) {
    for (auto it = ad.reads.begin(); it != ad.reads.end();) {
      if (it->owner != owner) {
        ++it;
        continue;
      }
      it->io->complete(platform::ERROR_OPERATION_ABORTED, 0);
      it = ad.reads.erase(it);
    }
  }
}

void World::backgroundTraffic(size_t s) {
  uint64_t gap = 0;
  {
    Lock lock(*this);
    SimSegment& seg = segments_[s];
    // Somebody on the segment asks for somebody else: a broadcast every adapter sees.
    Ip sender = seg.setup.gateway;
    // Host numbers run from 2 to 251, so a gateway ending in .1 is never drawn.
    sender[3] = static_cast<uint8_t>(2 + random_() % 250);
    Ip target = seg.setup.gateway;
    target[3] = static_cast<uint8_t>(2 + random_() % 250);
    const Mac bcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> f = arpFrame(1, bcast, hostMac(seg, sender), sender, Mac{}, target);
    for (size_t a = 0; a < adapters_.size(); ++a) {
      if (attachedSegmentLocked(adapters_[a]) == &seg) deliverFrameLocked(static_cast<int>(a), f);
    }
    const uint64_t mean = seg.setup.trafficMs;
    // Spreads the gap evenly around the mean: trafficMs = 1000 gives 500 to 1500 ms.
    gap = mean / 2 + random_() % (mean + 1);
  }
  // Each run posts the next one, so one call keeps the segment's traffic going.
  scheduler_.post(gap, [this, s] { backgroundTraffic(s); });
}

}  // namespace qrv::sim
