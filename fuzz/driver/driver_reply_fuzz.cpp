// Any bytes as the driver's side of a conversation with the channel: each device call
// takes its outcome from the input (a reply with any written-back length and any
// bytes, or an error), while the input also picks the channel's calls (version check,
// OID query and set, raw requests, event registration, frame writes and reads). The
// channel must never read past its buffer, hand back exactly the bytes the driver
// wrote up to the data area's end, try a not-ready request at most three times and no
// other failure twice, and answer the version check only for a "3.02" reply.

#include "driver/driver_channel.h"
#include "platform/virtual_clock.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

using namespace qrv::platform;
using qrv::driver::DriverChannel;
using qrv::driver::DriverRequest;

// Reads the input front to back; zeros once it runs out.
struct Input {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool done() const { return at >= bytes.size(); }
  uint8_t byte() { return at < bytes.size() ? bytes[at++] : 0; }
  uint32_t dword() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{byte()} << (8 * i);
    return v;
  }
  std::span<const uint8_t> take(size_t n) {
    n = std::min(n, bytes.size() - std::min(at, bytes.size()));
    auto s = bytes.subspan(std::min(at, bytes.size()), n);
    at += n;
    return s;
  }
};

constexpr uint32_t kErrors[] = {ERROR_NOT_READY, ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER,
                                ERROR_DEVICE_NOT_CONNECTED, ERROR_BUFFER_OVERFLOW, ERROR_IO_PENDING};

// The outcomes of the device calls of one channel call (0 = success) and what the
// driver wrote in the last successful one.
struct Record {
  std::vector<uint32_t> outcomes;
  uint32_t writtenLength = 0;
  std::vector<uint8_t> writtenData;  // the data area after the last success, up to the length
  bool lastFailed() const { return outcomes.empty() || outcomes.back() != 0; }
};

class FuzzDevice : public DeviceFile {
 public:
  FuzzDevice(Input& in, Record& rec) : in_(in), rec_(rec) {}

  bool deviceIoControl(uint32_t, const uint8_t* inBuf, uint32_t inSize, uint8_t* out, uint32_t outSize,
                       uint32_t* returned) override {
    if (inSize != DriverRequest::kSize || outSize != DriverRequest::kSize) std::abort();
    const std::span<const uint8_t> request(inBuf, inSize);
    const uint32_t nameLength = DriverRequest::readDword(request, DriverRequest::kNameLengthOffset);
    if (nameLength > DriverRequest::kNameBytes || nameLength % 2 != 0) std::abort();
    const uint8_t outcome = in_.byte();
    if (outcome & 1) {
      last_ = kErrors[(outcome >> 1) % std::size(kErrors)];
      rec_.outcomes.push_back(last_);
      return false;
    }
    // A reply: any written-back length, any bytes anywhere in the data area.
    const uint32_t length = (outcome & 2) ? in_.dword() : (outcome & 4) ? in_.byte() | uint32_t{in_.byte()} << 8 : in_.byte();
    const uint16_t at = static_cast<uint16_t>(in_.byte() | in_.byte() << 8) % DriverRequest::kDataBytes;
    const auto bytes = in_.take(in_.byte());
    const size_t n = std::min(bytes.size(), DriverRequest::kDataBytes - at);
    if (n > 0) std::memcpy(out + DriverRequest::kDataOffset + at, bytes.data(), n);
    DriverRequest::writeDword({out, outSize}, DriverRequest::kDataLengthOffset, length);
    rec_.outcomes.push_back(0);
    rec_.writtenLength = length;
    const uint8_t* area = out + DriverRequest::kDataOffset;
    rec_.writtenData.assign(area, area + std::min<size_t>(length, DriverRequest::kDataBytes));
    if (returned) *returned = in_.byte() % 2 ? outSize : DriverRequest::kDataOffset + std::min<uint32_t>(length, 4);
    return true;
  }

  bool readFrame(const std::shared_ptr<OverlappedIo>& io) override { return frame(io, false); }
  bool writeFrame(const std::shared_ptr<OverlappedIo>& io, uint32_t length) override {
    if (length > io->buffer().size()) std::abort();
    const bool done = frame(io, true);
    rec_.outcomes.push_back(done ? 0 : last_);
    return done;
  }
  void cancelIo() override {}
  void close() override {}
  uint32_t lastError() const override { return last_; }

 private:
  // Done at once, failed, or pending and then completed with any status.
  bool frame(const std::shared_ptr<OverlappedIo>& io, bool write) {
    const uint8_t outcome = in_.byte();
    if (outcome % 4 < 2) io->begin();
    if (outcome % 4 == 0) {
      if (!write) {
        const auto bytes = in_.take(std::min<size_t>(in_.byte(), io->buffer().size()));
        std::copy(bytes.begin(), bytes.end(), io->buffer().begin());
      }
      io->complete(ERROR_SUCCESS, in_.byte());
      last_ = ERROR_SUCCESS;
      return true;
    }
    if (outcome % 4 == 1) {
      io->complete(outcome & 4 ? ERROR_SUCCESS : ERROR_OPERATION_ABORTED, 0);
      last_ = ERROR_IO_PENDING;
      return false;
    }
    last_ = kErrors[(outcome >> 2) % std::size(kErrors)];
    if (last_ == ERROR_IO_PENDING) last_ = ERROR_NOT_READY;  // pending needs a completion
    return false;
  }

  Input& in_;
  Record& rec_;
  uint32_t last_ = 0;
};

class FuzzDevices : public DeviceFiles {
 public:
  FuzzDevices(Input& in, Record& rec) : in_(in), rec_(rec) {}
  uint32_t open(std::string_view, std::unique_ptr<DeviceFile>& out) override {
    out = std::make_unique<FuzzDevice>(in_, rec_);
    return ERROR_SUCCESS;
  }

 private:
  Input& in_;
  Record& rec_;
};

class NoServices : public ServiceManager {
 public:
  std::unique_ptr<ServiceControlManager> openManager(uint32_t, uint32_t* error) override {
    if (error) *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
};

// The reply a successful request must give back, from what the driver wrote.
std::vector<uint8_t> expectedReply(const Record& rec) {
  return rec.writtenData;
}

// The attempt rules: a success ends at once, not-ready is tried three times, any other
// failure ends the call.
void checkAttempts(const Record& rec, bool ok) {
  const auto& o = rec.outcomes;
  if (o.empty() || o.size() > 3) std::abort();
  for (size_t i = 0; i + 1 < o.size(); ++i) {
    if (o[i] != ERROR_NOT_READY) std::abort();
  }
  if (o.back() == ERROR_NOT_READY && o.size() != 3) std::abort();
  if (ok != (o.back() == 0)) std::abort();
}

void checkVersion(DriverChannel& channel, Record& rec) {
  const bool ok = channel.checkVersion();
  checkAttempts(rec, !rec.lastFailed());
  const auto text = rec.lastFailed() ? std::vector<uint8_t>{} : expectedReply(rec);
  if (ok != (text.size() >= 4 && std::memcmp(text.data(), "3.02", 4) == 0)) std::abort();
}

void queryOid(DriverChannel& channel, Input& in, Record& rec) {
  const auto value = channel.queryOid("\\DEVICE\\{AB}", in.dword());
  checkAttempts(rec, !rec.lastFailed());
  if (rec.lastFailed()) {
    if (value) std::abort();
    return;
  }
  const auto reply = expectedReply(rec);
  const bool right = reply.size() < 4 ? !value : value && *value == std::vector<uint8_t>(reply.begin() + 4, reply.end());
  if (!right) std::abort();
}

void rawRequest(DriverChannel& channel, Input& in, Record& rec) {
  const uint32_t code = in.dword();
  const auto payload = in.take(in.byte());
  const auto reply = channel.request("adapter", code, payload, in.dword());
  checkAttempts(rec, reply.has_value());
  if (reply && *reply != expectedReply(rec)) std::abort();
}

void frames(DriverChannel& channel, Clock& clock, Input& in, Record& rec) {
  auto io = std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false), 1514);
  if (in.byte() % 2) {
    const bool ok = channel.writeFrame(io, in.byte() % 1515u);
    const auto& o = rec.outcomes;
    if (o.empty() || o.size() > 3) std::abort();
    for (size_t i = 0; i + 1 < o.size(); ++i) {
      if (o[i] != ERROR_NOT_READY) std::abort();
    }
    if (o.back() == ERROR_NOT_READY && o.size() != 3) std::abort();
    if (ok != (o.back() == 0 || (o.back() == ERROR_IO_PENDING && io->status() == ERROR_SUCCESS))) std::abort();
  } else if (channel.readFrame(io) && (io->pending() || io->status() != ERROR_SUCCESS)) {
    std::abort();  // a read that completed at once has its result
  }
}

void oneCall(DriverChannel& channel, Clock& clock, Input& in, Record& rec) {
  rec = Record{};
  switch (in.byte() % 6) {
    case 0: return checkVersion(channel, rec);
    case 1: return queryOid(channel, in, rec);
    case 2: return rawRequest(channel, in, rec);
    case 3: {
      const auto value = in.take(in.byte());
      return checkAttempts(rec, channel.setOid("adapter", in.dword(), value.data(), static_cast<uint32_t>(value.size())));
    }
    case 4: return checkAttempts(rec, channel.registerEvents());
    default: return frames(channel, clock, in, rec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{{data, size}};
  Record rec;
  VirtualClock clock;
  HandleTable handles;
  FuzzDevices devices(in, rec);
  NoServices services;
  DriverChannel channel({clock, devices, services, handles});
  if (!channel.open()) std::abort();
  for (int calls = 0; calls < 64 && !in.done(); ++calls) oneCall(channel, clock, in, rec);
  return 0;
}
