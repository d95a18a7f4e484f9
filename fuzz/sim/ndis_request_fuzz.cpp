// Any bytes as a driver request: the first byte picks a control code, the rest fills
// the 33032-byte request buffer. The simulated driver must answer or refuse without
// reading or writing outside the buffer, and a reply's written-back length must fit.

#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "sim/ndis_protocol.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"
#include "sim/wire.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

struct Rig {
  Rig() : trace(clock) {
    char pattern[] = "/tmp/qrv-fuzz-XXXXXX";
    dir = mkdtemp(pattern);
    qrv::platform::Registry::open(dir, registry);
    std::string error;
    qrv::sim::ScenarioParser::loadDefault(scenario, error);
    notebook = std::make_unique<qrv::sim::SimulatedNotebook>(scenario, clock, *registry, handles, trace);
    notebook->deviceFiles().open("\\\\.\\NdisQrv", file);
  }
  qrv::platform::VirtualClock clock;
  qrv::platform::Trace trace;
  qrv::platform::HandleTable handles;
  std::string dir;
  std::unique_ptr<qrv::platform::Registry> registry;
  qrv::sim::Scenario scenario;
  std::unique_ptr<qrv::sim::SimulatedNotebook> notebook;
  std::unique_ptr<qrv::platform::DeviceFile> file;
};

constexpr uint32_t kCodes[] = {qrv::sim::ndis::kQueryOid,        qrv::sim::ndis::kQueryBinding,
                               qrv::sim::ndis::kSetOid,          qrv::sim::ndis::kRegisterEvents,
                               qrv::sim::ndis::kQueryWpaSupport, qrv::sim::ndis::kFetchIndications,
                               qrv::sim::ndis::kQueryRadioState, qrv::sim::ndis::kBeginFrames,
                               qrv::sim::ndis::kEndFrames,       qrv::sim::ndis::kQueryVersion};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (size == 0 || !rig.file) return 0;
  std::vector<uint8_t> buf(qrv::sim::ndis::kRequestBytes, 0);
  std::memcpy(buf.data(), data + 1, std::min(size - 1, buf.size()));
  const uint32_t code = kCodes[data[0] % std::size(kCodes)];
  uint32_t returned = 0;
  if (rig.file->deviceIoControl(code, buf.data(), static_cast<uint32_t>(buf.size()), buf.data(),
                                static_cast<uint32_t>(buf.size()), &returned)) {
    const uint32_t length = *qrv::sim::wire::u32(buf, qrv::sim::ndis::kDataLengthOffset);
    if (length > qrv::sim::ndis::kDataBytes || returned != qrv::sim::ndis::kDataOffset + length) std::abort();
  }
  rig.clock.runFor(data[0] >> 4);  // let timed behaviour (associations, scans) happen
  return 0;
}
