/*
 * Answers control requests that carry question and reply in the same fixed-size buffer. handle()
 * checks code and size, parse() reads the header and finds the adapter, and dispatchLocked() picks
 * the method that writes its reply over the request's data area. handle() takes the world's lock
 * before parsing and holds it to the end, which the methods ending in Locked rely on. Between
 * calls the device itself remembers which adapter each owner began frames on.
 */
#include "sim/ndis_device.h"

#include "platform/win_errors.h"
#include "sim/ndis_protocol.h"
#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

using namespace qrv::platform;
using namespace qrv::sim::ndis;

namespace {
// These codes concern the driver as a whole, so their requests need no adapter name.
bool isDriverCode(uint32_t code) {
  return code == kQueryBinding || code == kRegisterEvents || code == kFetchIndications || code == kQueryVersion;
}

// Keep in step with the switch in dispatchLocked: a code missing here is refused before it gets
// there.
bool isKnownCode(uint32_t code) {
  switch (code) {
    case kQueryOid: case kQueryBinding: case kSetOid: case kRegisterEvents: case kQueryWpaSupport:
    case kFetchIndications: case kQueryRadioState: case kBeginFrames: case kEndFrames: case kQueryVersion:
      return true;
    default:
      return false;
  }
}
}  // namespace

uint32_t NdisDevice::handle(uint64_t owner, uint32_t code, std::span<uint8_t> request, uint32_t& replyBytes) {
  replyBytes = 0;
  if (!isKnownCode(code)) return ERROR_INVALID_FUNCTION;
  // Bytes beyond kRequestBytes are accepted but neither read nor written.
  if (request.size() < kRequestBytes) return ERROR_INVALID_PARAMETER;
  // Work on a copy so that a failed request leaves the caller's buffer as it was.
  std::vector<uint8_t> work(request.begin(), request.begin() + kRequestBytes);
  World::Lock lock(world_);
  Parsed p;
  // p.data points into `work`, so replies land in the copy and reach the caller only through the
  // copy back below.
  uint32_t rc = parse(work, !isDriverCode(code), p);
  uint32_t replyLength = 0;
  if (rc == ERROR_SUCCESS) rc = dispatchLocked(owner, code, p, replyLength);
  if (rc != ERROR_SUCCESS) return rc;
  wire::putU32(work, kDataLengthOffset, replyLength);
  std::copy(work.begin(), work.end(), request.begin());
  // Counts from the start of the buffer, header included, while the length stored in the header
  // covers the data alone.
  replyBytes = static_cast<uint32_t>(kDataOffset + replyLength);
  return ERROR_SUCCESS;
}

// dataLength is both the size of the input and the room for the reply. `data` always spans the
// whole data area, so each method has to check dataLength itself.
uint32_t NdisDevice::parse(std::span<uint8_t> request, bool needsAdapter, Parsed& out) {
  const uint32_t nameLength = *wire::u32(request, kNameLengthOffset);
  out.dataLength = *wire::u32(request, kDataLengthOffset);
  out.data = request.subspan(kDataOffset, kDataBytes);
  // An odd length cannot be whole UTF-16 units.
  if (nameLength > kNameBytes || nameLength % 2 != 0 || out.dataLength > kDataBytes) return ERROR_INVALID_PARAMETER;
  if (!needsAdapter) return ERROR_SUCCESS;
  if (nameLength == 0) return ERROR_INVALID_PARAMETER;
  const std::u16string name = wire::fromUtf16Bytes(request.subspan(kNameOffset, nameLength));
  out.adapter = world_.adapterByDeviceNameLocked(name);
  if (out.adapter < 0) return ERROR_FILE_NOT_FOUND;
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(out.adapter)];
  if (!ad.present) return ERROR_DEVICE_NOT_CONNECTED;
  // Counts down per request: with notReady at 2, the next two requests for this adapter fail and
  // the third goes through.
  if (ad.notReady > 0) {
    --ad.notReady;
    return ERROR_NOT_READY;
  }
  return ERROR_SUCCESS;
}

uint32_t NdisDevice::dispatchLocked(uint64_t owner, uint32_t code, Parsed& p, uint32_t& replyLength) {
  // May be null for the driver codes. The cases that dereference it are reached only after parse()
  // has found an adapter.
  SimAdapter* ad = p.adapter >= 0 ? &world_.adaptersLocked()[static_cast<size_t>(p.adapter)] : nullptr;
  switch (code) {
    case kQueryOid: return queryOidLocked(p, replyLength);
    case kSetOid: return setOidLocked(p);
    case kQueryBinding: return queryBindingLocked(p, replyLength);
    case kRegisterEvents: return registerEventsLocked(p);
    case kFetchIndications: return fetchIndicationsLocked(p, replyLength);
    case kQueryVersion: return queryVersionLocked(p, replyLength);
    case kQueryWpaSupport: return replyDword(p, ad->setup.wireless && ad->setup.wpa ? 1 : 0, replyLength);
    case kQueryRadioState: return replyDword(p, ad->radioOn ? 1 : 0, replyLength);
    case kBeginFrames:
      world_.beginFramesLocked(p.adapter);
      frameAdapter_[owner] = p.adapter;
      return ERROR_SUCCESS;
    case kEndFrames:
      world_.endFramesLocked(p.adapter);
      // Forgets the owner's adapter only if it is the one being ended; an entry for another
      // adapter stays.
      if (frameAdapterLocked(owner) == p.adapter) frameAdapter_.erase(owner);
      return ERROR_SUCCESS;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// -1 when the owner has begun no frames.
int NdisDevice::frameAdapterLocked(uint64_t owner) const {
  auto it = frameAdapter_.find(owner);
  return it == frameAdapter_.end() ? -1 : it->second;
}

uint32_t NdisDevice::replyDword(Parsed& p, uint32_t value, uint32_t& replyLength) {
  if (p.dataLength < 4) return ERROR_INSUFFICIENT_BUFFER;
  wire::putU32(p.data, 0, value);
  replyLength = 4;
  return ERROR_SUCCESS;
}

// The OID stays in the first four bytes and the value follows it. A 6 byte value needs a
// dataLength of at least 10 and gives a reply of 10.
uint32_t NdisDevice::queryOidLocked(Parsed& p, uint32_t& replyLength) {
  if (p.dataLength < 4) return ERROR_INVALID_PARAMETER;
  const uint32_t oid = *wire::u32(p.data, 0);
  std::vector<uint8_t> value;
  const uint32_t rc = oids_.queryLocked(p.adapter, oid, value);
  if (rc != ERROR_SUCCESS) return rc;
  // The subtraction cannot wrap, since dataLength is at least 4 here.
  if (value.size() > p.dataLength - 4) return ERROR_INSUFFICIENT_BUFFER;
  wire::putBytes(p.data, 4, value);
  replyLength = static_cast<uint32_t>(4 + value.size());
  return ERROR_SUCCESS;
}

uint32_t NdisDevice::setOidLocked(Parsed& p) {
  if (p.dataLength < 4) return ERROR_INVALID_PARAMETER;
  const uint32_t oid = *wire::u32(p.data, 0);
  return oids_.setLocked(p.adapter, oid, p.data.subspan(4, p.dataLength - 4));
}

// Reply: index, name offset, name length, description offset, description length (all
// from the data start, lengths in bytes with the NUL), then the two UTF-16 texts.
uint32_t NdisDevice::queryBindingLocked(Parsed& p, uint32_t& replyLength) {
  if (p.dataLength < 4) return ERROR_INVALID_PARAMETER;
  const uint32_t index = *wire::u32(p.data, 0);
  uint32_t seen = 0;
  for (SimAdapter& ad : world_.adaptersLocked()) {
    // Absent adapters are skipped without being counted, so indexes have no gaps: with the second
    // of three adapters absent, index 1 is the third. Callers can count up until
    // ERROR_NO_MORE_ITEMS.
    if (!ad.present || seen++ != index) continue;
    std::vector<uint8_t> name = wire::utf16Bytes(ad.deviceName);
    std::vector<uint8_t> desc = wire::utf16Bytes(wire::utf16(ad.setup.description));
    // The terminator is one UTF-16 unit, two bytes, and counts in the reported lengths.
    name.insert(name.end(), 2, 0);
    desc.insert(desc.end(), 2, 0);
    const size_t total = kBindingHeaderBytes + name.size() + desc.size();
    if (total > p.dataLength) return ERROR_INSUFFICIENT_BUFFER;
    const auto nameOffset = static_cast<uint32_t>(kBindingHeaderBytes);
    const auto descOffset = static_cast<uint32_t>(kBindingHeaderBytes + name.size());
    wire::putU32(p.data, 0, index);
    wire::putU32(p.data, 4, nameOffset);
    wire::putU32(p.data, 8, static_cast<uint32_t>(name.size()));
    wire::putU32(p.data, 12, descOffset);
    wire::putU32(p.data, 16, static_cast<uint32_t>(desc.size()));
    wire::putBytes(p.data, nameOffset, name);
    wire::putBytes(p.data, descOffset, desc);
    replyLength = static_cast<uint32_t>(total);
    return ERROR_SUCCESS;
  }
  return ERROR_NO_MORE_ITEMS;
}

uint32_t NdisDevice::registerEventsLocked(Parsed& p) {
  if (p.dataLength < 8) return ERROR_INVALID_PARAMETER;
  auto binding = handles_.getAs<Event>(*wire::u32(p.data, 0));
  auto media = handles_.getAs<Event>(*wire::u32(p.data, 4));
  // Both handles are resolved before either is registered, so one bad handle leaves the earlier
  // registration in place.
  if (!binding || !media) return ERROR_INVALID_HANDLE;
  world_.registerEventsLocked(std::move(binding), std::move(media));
  return ERROR_SUCCESS;
}

uint32_t NdisDevice::fetchIndicationsLocked(Parsed& p, uint32_t& replyLength) {
  if (p.dataLength < 4) return ERROR_INSUFFICIENT_BUFFER;
  // Only records that fit whole are asked for. With no room for one, the reply is just a count of
  // 0.
  const size_t room = (p.dataLength - 4) / kIndicationRecordBytes;
  const std::vector<Indication> records = world_.fetchIndicationsLocked(room);
  // Clears the request's old bytes, so a name shorter than its field is followed by zeros.
  std::fill(p.data.begin(), p.data.begin() + 4 + static_cast<ptrdiff_t>(records.size() * kIndicationRecordBytes), 0);
  wire::putU32(p.data, 0, static_cast<uint32_t>(records.size()));
  size_t at = 4;
  for (const Indication& r : records) {
    wire::putU16(p.data, at, r.state);
    std::vector<uint8_t> name = wire::utf16Bytes(r.deviceName);
    // A longer name is cut to the field, and one that fills it has no terminator.
    name.resize(std::min<size_t>(name.size(), kNameBytes));
    wire::putBytes(p.data, at + 2, name);
    at += kIndicationRecordBytes;
  }
  replyLength = static_cast<uint32_t>(at);
  return ERROR_SUCCESS;
}

uint32_t NdisDevice::queryVersionLocked(Parsed& p, uint32_t& replyLength) {
  const std::string& version = world_.scenario().driver.version;
  // The text is sent as single bytes with its NUL, so "1.2" needs room for 4.
  if (version.size() + 1 > p.dataLength) return ERROR_INSUFFICIENT_BUFFER;
  std::vector<uint8_t> text(version.begin(), version.end());
  text.push_back(0);
  wire::putBytes(p.data, 0, text);
  replyLength = static_cast<uint32_t>(text.size());
  return ERROR_SUCCESS;
}

}  // namespace qrv::sim
