#pragma once
// A simulated notebook of a scenario text over a fresh machine directory, with the driver
// channel and the adapter table over it: what the benchmarks that drive the engine's parts
// by hand (no program, no windows) stand on.

#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "platform/data_protection.h"
#include "platform/handle_table.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qrv::bench {

/// A fresh directory under the system's temporary one, removed with everything in it.
struct ScratchDir {
  ScratchDir() {
    std::string p = (std::filesystem::temp_directory_path() / "qrv-bench-XXXXXX").string();
    if (::mkdtemp(p.data()) != nullptr) path = p;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path;  ///< empty when none could be made
};

struct NotebookWorld {
  /// Builds the notebook of `scenarioText` (with the machine key when `withMachineKey`)
  /// and opens the driver channel; `error` says why when `ready` is false.
  NotebookWorld(std::string_view scenarioText, bool withMachineKey) { ready = build(scenarioText, withMachineKey); }

  // In the order of building: each part goes before what it stands on, the directory last.
  ScratchDir dir;
  bool ready = false;
  std::string error;
  platform::VirtualClock clock;
  platform::Trace trace{clock};
  platform::HandleTable handles;
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::DataProtection> protection;  ///< only with the machine key
  std::unique_ptr<sim::SimulatedNotebook> notebook;
  std::unique_ptr<driver::DriverChannel> channel;
  std::unique_ptr<netconfig::AdapterTable> table;

 private:
  bool fail(const char* why) {
    error = why;
    return false;
  }
  bool build(std::string_view scenarioText, bool withMachineKey) {
    if (dir.path.empty()) return fail("no temporary directory");
    platform::Registry::open(dir.path, registry);
    if (!registry) return fail("no registry");
    if (withMachineKey) {
      platform::DataProtection::open(dir.path, protection);
      if (!protection) return fail("no machine key");
    }
    sim::Scenario scenario;
    if (!sim::ScenarioParser::parse(scenarioText, "bench.toml", scenario, error)) return false;
    notebook = std::make_unique<sim::SimulatedNotebook>(scenario, clock, *registry, handles, trace, protection.get());
    channel = std::make_unique<driver::DriverChannel>(
        driver::DriverChannel::Ports{clock, notebook->deviceFiles(), notebook->serviceManager(), handles});
    if (!channel->open()) return fail("the driver channel does not open");
    table = std::make_unique<netconfig::AdapterTable>(netconfig::AdapterTable::Ports{
        *channel, *registry, notebook->ipHelper(), notebook->bindingOrder(), trace,
        [](int n) { return std::to_string(n); }});
    return true;
  }
};

}  // namespace qrv::bench
