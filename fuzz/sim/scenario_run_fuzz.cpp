// Any bytes as a scenario file; one that loads is built into a simulated notebook and
// its timeline run for a virtual hour. Building and running must never crash, hang or
// deadlock the clock, whatever the file's adapters, networks, segments and timeline.
// The periodic work of the notebook (background frames, the wireless service's poll,
// background scans, signal drift) is held to at least a second apart, so an hour stays
// a few thousand events and an execution stays short.

#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr uint64_t kHourMs = 60 * 60 * 1000;
constexpr uint32_t kShortestPeriodMs = 1000;

void boundPeriods(qrv::sim::Scenario& s) {
  const auto atLeast = [](uint32_t& ms) { ms = ms == 0 ? 0 : std::max(ms, kShortestPeriodMs); };
  for (auto& seg : s.segments) atLeast(seg.trafficMs);
  s.services.wzcPollMs = std::max(s.services.wzcPollMs, kShortestPeriodMs);
  s.timing.backgroundScanMs = std::max(s.timing.backgroundScanMs, kShortestPeriodMs);
  s.timing.driftMs = std::max(s.timing.driftMs, kShortestPeriodMs);
}

const std::string& machineRoot() {
  static const std::string root = [] {
    char pattern[] = "/dev/shm/qrv-fuzz-run-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    return std::string(dir);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrv::sim::Scenario scenario;
  std::string error;
  if (!qrv::sim::ScenarioParser::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml",
                                       scenario, error)) {
    return 0;
  }
  boundPeriods(scenario);
  const std::string dir = machineRoot() + "/m";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  {
    qrv::platform::VirtualClock clock;
    qrv::platform::Trace trace(clock);
    qrv::platform::HandleTable handles;
    std::unique_ptr<qrv::platform::Registry> registry;
    if (qrv::platform::Registry::open(dir, registry) != qrv::platform::ERROR_SUCCESS) std::abort();
    qrv::sim::SimulatedNotebook notebook(scenario, clock, *registry, handles, trace);
    clock.runFor(kHourMs);
  }
  return 0;
}
