// The TCP/IP part of an apply on the simulated notebook on virtual time: a fixed
// address and a DNS server by hand onto a wired adapter, alternating between two
// addresses so that both commands run every time, with the check and a printer. The
// commands' simulated durations cost nothing on virtual time; what is measured (CPU
// time) is our own overhead plus the notebook's registry writes. Part of the apply's
// 5 ms goal.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "driver/adapter_status.h"
#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "netconfig/tcpip_config.h"
#include "platform/ipv4_dword.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "bench/netconfig/notebook_world.h"

using namespace qrv;

namespace {

// Times TcpipConfig::apply on one hand-filled wired adapter entry, against a notebook simulated
// from the scenario text below. The clock, trace, handle table and registry are made first,
// because the notebook is constructed from them. The driver channel, adapter table and TcpipConfig
// then take the notebook's services through their Ports structs. All of these live in an inner
// block, so they are destroyed, in reverse order, before the registry's directory is deleted. Only
// the loop over the benchmark state is timed.
const char* kScenario = R"([[segments]]
name = "lan"
gateway = "10.0.0.1"
traffic_ms = 0

[[printers]]
name = "Office Laser"

[[adapters]]
id = "eth"
guid = "{AAAAAAAA-0000-0000-0000-000000000001}"
description = "Wired NIC"
kind = "wired"
connection = "Local Area Connection"
cable = "lan"
dhcp = false
ip = "10.0.0.5"
mask = "255.255.255.0"
gateway = "10.0.0.1"

[services]
wzcsvc = "stopped"
)";

// Stands in for the real status display: it writes to the entry alone, with the bare message
// number as the status text, and reports no adapter as current. Null adapters are ignored.
class QuietStatus final : public driver::AdapterStatus {
 public:
  void setStatus(driver::AdapterEntry* adapter, int message) override {
    if (adapter != nullptr) adapter->statusText = std::to_string(message);
  }
  void setProfileLine(driver::AdapterEntry* adapter, std::string_view text) override {
    if (adapter != nullptr) adapter->profileName = text;
  }
  bool isCurrent(const driver::AdapterEntry*) const override { return false; }
};

void BM_FixedAddressApply(benchmark::State& state) {
  {
    bench::NotebookWorld world(kScenario, false);
    if (!world.ready) {
      state.SkipWithError(world.error.c_str());
      return;
    }
    platform::VirtualClock& clock = world.clock;
    platform::Trace& trace = world.trace;
    sim::SimulatedNotebook& notebook = *world.notebook;
    netconfig::AdapterTable& table = *world.table;
    QuietStatus status;
    netconfig::TcpipConfig config(netconfig::TcpipConfig::Ports{
        *world.registry, notebook.ipHelper(), notebook.commands(), notebook.spooler(), clock, trace, status, nullptr,
        [&table](netconfig::AdapterEntry& e) { return table.readIpInfo(e); }, [](int n) { return std::to_string(n); },
        [] { return true; }, [] { return false; }});
    clock.runFor(100);
    netconfig::AdapterEntry eth;
    eth.deviceName = "\\DEVICE\\{AAAAAAAA-0000-0000-0000-000000000001}";
    eth.connected = 1;
    netconfig::TcpipSettings settings;
    settings.subnet = *platform::ipv4DwordFromText("255.255.255.0");
    settings.gateway = *platform::ipv4DwordFromText("10.0.0.1");
    settings.dns1 = *platform::ipv4DwordFromText("10.0.0.2");
    settings.printer = "Office Laser";
    int n = 0;
    for (auto _ : state) {
      settings.ip = *platform::ipv4DwordFromText(++n % 2 != 0 ? "10.0.0.6" : "10.0.0.5");
      settings.dns1 = *platform::ipv4DwordFromText(n % 2 != 0 ? "10.0.0.2" : "10.0.0.3");
      if (config.apply(eth, settings) != netconfig::kTcpipDone) state.SkipWithError("apply failed");
    }
  }
}
BENCHMARK(BM_FixedAddressApply)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
