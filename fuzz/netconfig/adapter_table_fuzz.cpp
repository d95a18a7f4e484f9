// Any bytes as the driver's side while the adapter table discovers adapters and reads
// their state: binding replies with any text offsets, OID values of any length, radio,
// WPA and indication replies, failures anywhere. The table never reads past a reply,
// holds at most its eight adapters, each named by a device text the driver really
// terminated, and indications match only adapters it holds. The IP helper, binding
// order and registry are a simulated notebook's.

#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace {

using namespace qrv::platform;
using qrv::driver::DriverRequest;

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
    const size_t from = std::min(at, bytes.size());
    n = std::min(n, bytes.size() - from);
    at = from + n;
    return bytes.subspan(from, n);
  }
};

// Each device call takes its outcome from the input; once the input is used up every
// call fails, which ends the enumeration.
class FuzzDevice : public DeviceFile {
 public:
  explicit FuzzDevice(Input& in) : in_(in) {}
  bool deviceIoControl(uint32_t, const uint8_t*, uint32_t, uint8_t* out, uint32_t outSize,
                       uint32_t* returned) override {
    if (in_.done()) {
      last_ = ERROR_GEN_FAILURE;
      return false;
    }
    const uint8_t outcome = in_.byte();
    if (outcome % 8 == 7) {
      last_ = (outcome & 8) ? ERROR_NOT_READY : ERROR_NOT_SUPPORTED;
      return false;
    }
    // A reply: a written-back length, then pieces of bytes at chosen places in the data area.
    const uint32_t length = (outcome & 8) ? in_.dword() : in_.byte();
    for (int pieces = outcome % 4; pieces >= 0; --pieces) {
      const size_t at = in_.byte() | static_cast<size_t>(in_.byte() & 0x7F) << 8;
      const auto bytes = in_.take(in_.byte() % 64);
      if (at + bytes.size() <= DriverRequest::kDataBytes) {
        std::memcpy(out + DriverRequest::kDataOffset + at, bytes.data(), bytes.size());
      }
    }
    DriverRequest::writeDword({out, outSize}, DriverRequest::kDataLengthOffset, length);
    if (returned) *returned = outSize;
    return true;
  }
  bool readFrame(const std::shared_ptr<OverlappedIo>&) override { return false; }
  bool writeFrame(const std::shared_ptr<OverlappedIo>&, uint32_t) override { return false; }
  void cancelIo() override {}
  void close() override {}
  uint32_t lastError() const override { return last_; }

 private:
  Input& in_;
  uint32_t last_ = 0;
};

class FuzzDevices : public DeviceFiles {
 public:
  explicit FuzzDevices(Input& in) : in_(in) {}
  uint32_t open(std::string_view, std::unique_ptr<DeviceFile>& out) override {
    out = std::make_unique<FuzzDevice>(in_);
    return ERROR_SUCCESS;
  }

 private:
  Input& in_;
};

struct Rig {
  Rig() : trace(clock) {
    char pattern[] = "/dev/shm/qrv-fuzz-table-XXXXXX";
    const char* dir = mkdtemp(pattern);
    std::string error;
    if (dir == nullptr || Registry::open(dir, registry) != ERROR_SUCCESS ||
        !qrv::sim::ScenarioParser::loadDefault(scenario, error)) {
      std::abort();
    }
    notebook = std::make_unique<qrv::sim::SimulatedNotebook>(scenario, clock, *registry, handles, trace);
  }
  VirtualClock clock;
  Trace trace;
  HandleTable handles;
  std::unique_ptr<Registry> registry;
  qrv::sim::Scenario scenario;
  std::unique_ptr<qrv::sim::SimulatedNotebook> notebook;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  Input in{{data, size}};
  FuzzDevices devices(in);
  qrv::driver::DriverChannel channel({rig.clock, devices, rig.notebook->serviceManager(), rig.handles});
  if (!channel.open()) std::abort();
  Trace trace(rig.clock);
  qrv::netconfig::AdapterTable table({channel, *rig.registry, rig.notebook->ipHelper(), rig.notebook->bindingOrder(),
                                      trace, [](int) { return std::string("In use"); }});
  table.discover();
  if (table.count() > qrv::netconfig::kMaxAdapters) std::abort();
  for (size_t i = 0; i < table.count(); ++i) {
    if (table.at(i).deviceName.get().size() < 9) std::abort();  // shorter device names are dropped
  }
  if (table.primary() != nullptr && table.indexOf(table.primary()) < 0) std::abort();
  for (size_t i = 0; i < table.count(); ++i) table.refreshAdapterQuick(table.at(i));
  const uint32_t records = in.byte();
  const auto bytes = in.take(in.byte() * 4);
  const size_t matched = table.matchIndications(records, bytes);
  if (matched != table.count() + 16 && matched >= table.count()) std::abort();
  return 0;
}
