// Any bytes as raw frames written through the driver channel to the simulated notebook's
// wired adapter, and the frames read back. A write is taken exactly when it is 14 to
// 1514 bytes long, the protocol driver sees each taken frame again, an ARP request for
// the gateway or a known host is answered to its asker, and no frame read is longer
// than the room given for it.

#include "driver/driver_channel.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qrv::platform;

constexpr const char* kScenario = R"(
[[segments]]
name = "lan"
gateway = "10.0.0.1"
gateway_mac = "00:0F:66:00:00:01"
dhcp_pool = "10.0.0.100"
hosts = ["10.0.0.7"]
traffic_ms = 0

[[adapters]]
id = "eth"
guid = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"
description = "Wired"
kind = "wired"
pnp_id = 'PCI\VEN_14E4&DEV_4401\2'
mac = "00:0D:56:00:00:02"
connection = "Local Area Connection"
cable = "lan"
)";
constexpr const char* kAdapter = "\\DEVICE\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
constexpr size_t kRoom = 1514;

struct Rig {
  Rig() : trace(clock) {
    char pattern[] = "/dev/shm/qrv-fuzz-frames-XXXXXX";
    const char* dir = mkdtemp(pattern);
    std::string error;
    if (dir == nullptr || Registry::open(dir, registry) != ERROR_SUCCESS ||
        !qrv::sim::ScenarioParser::parse(kScenario, "frames.toml", scenario, error)) {
      std::abort();
    }
    notebook = std::make_unique<qrv::sim::SimulatedNotebook>(scenario, clock, *registry, handles, trace);
    channel = std::make_unique<qrv::driver::DriverChannel>(qrv::driver::DriverChannel::Ports{
        clock, notebook->deviceFiles(), notebook->serviceManager(), handles});
    if (!channel->open() || !channel->request(kAdapter, qrv::driver::kBeginFrames, {})) std::abort();
    readIo = std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false), kRoom);
    writeIo = std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false), kRoom + 100);
  }

  // Every frame that has come in so far; leaves one read pending.
  std::vector<std::vector<uint8_t>> collect() {
    std::vector<std::vector<uint8_t>> got;
    for (;;) {
      if (readPending) {
        if (readIo->pending()) return got;
        readPending = false;
      } else if (!channel->readFrame(readIo)) {
        if (!readIo->pending()) std::abort();  // a read on an open frame adapter always starts
        readPending = true;
        continue;
      }
      if (readIo->status() != ERROR_SUCCESS || readIo->bytes() > kRoom) std::abort();
      got.emplace_back(readIo->buffer().begin(), readIo->buffer().begin() + readIo->bytes());
    }
  }

  VirtualClock clock;
  Trace trace;
  HandleTable handles;
  std::unique_ptr<Registry> registry;
  qrv::sim::Scenario scenario;
  std::unique_ptr<qrv::sim::SimulatedNotebook> notebook;
  std::unique_ptr<qrv::driver::DriverChannel> channel;
  std::shared_ptr<OverlappedIo> readIo;
  std::shared_ptr<OverlappedIo> writeIo;
  bool readPending = false;
};

bool isArpRequest(const std::vector<uint8_t>& f) {
  return f.size() >= 42 && f[12] == 0x08 && f[13] == 0x06 && f[20] == 0x00 && f[21] == 0x01;
}

// The answer to ARP request `q` from the host at `target`.
bool answers(const std::vector<uint8_t>& r, const std::vector<uint8_t>& q) {
  return r.size() == 60 && r[12] == 0x08 && r[13] == 0x06 && r[21] == 0x02 &&
         std::equal(q.begin() + 22, q.begin() + 28, r.begin()) &&       // to the asker
         std::equal(q.begin() + 38, q.begin() + 42, r.begin() + 28) &&  // from the one asked for
         std::equal(q.begin() + 22, q.begin() + 32, r.begin() + 32);    // about the asker
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  rig.collect();  // whatever an earlier input left behind
  size_t at = 0;
  while (size - at >= 2) {
    const size_t length = (data[at] | data[at + 1] << 8) % (kRoom + 100);
    at += 2;
    std::vector<uint8_t> frame(length, 0);
    const size_t n = std::min(length, size - at);
    std::copy_n(data + at, n, frame.begin());
    at += n;
    std::copy_n(frame.begin(), length, rig.writeIo->buffer().begin());
    const bool taken = rig.channel->writeFrame(rig.writeIo, static_cast<uint32_t>(length));
    if (taken != (length >= 14 && length <= kRoom)) std::abort();
    if (isArpRequest(frame)) rig.clock.runFor(100);  // the answer comes a few virtual ms later
    const auto got = rig.collect();
    if (taken && std::find(got.begin(), got.end(), frame) == got.end()) std::abort();
    if (!taken && !got.empty()) std::abort();
    const bool known = frame.size() >= 42 && frame[38] == 10 && frame[39] == 0 && frame[40] == 0 &&
                       (frame[41] == 1 || frame[41] == 7);
    if (taken && isArpRequest(frame) && known &&
        std::none_of(got.begin(), got.end(), [&](const auto& r) { return answers(r, frame); })) {
      std::abort();
    }
  }
  return 0;
}
