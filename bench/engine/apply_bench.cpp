// A whole apply on the simulated notebook on virtual time: a fixed-address wireless
// profile (WPA-PSK join, address, DNS server by hand, a printer) started on the apply
// worker's thread, read and checked from the registry, set through wireless control and
// TCP/IP, and completed (marker, status, notice). Two such profiles take turns so that
// every apply changes the address and runs its commands. The mandated waits and the
// simulated delays cost nothing on virtual time; what is measured (process CPU time,
// all threads) is our own overhead. Goal: at most 5 ms per apply.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "driver/driver_channel.h"
#include "driver/wireless_control.h"
#include "engine/apply_worker.h"
#include "engine/engine_state.h"
#include "netconfig/adapter_table.h"
#include "netconfig/device_priority.h"
#include "netconfig/tcpip_config.h"
#include "platform/data_protection.h"
#include "platform/random_bytes.h"
#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "profiles/profile_store.h"
#include "bench/netconfig/notebook_world.h"

using namespace qrv;

namespace {

const char* kScenario = R"([[segments]]
name = "lan"
gateway = "10.0.0.1"
dns = ["10.0.0.2"]
traffic_ms = 0

[[networks]]
ssid = "office"
bssid = "00:0F:66:20:00:10"
channel = 1
auth = "wpa-psk"
encryption = "tkip"
segment = "lan"

[[printers]]
name = "Office Laser"

[[adapters]]
id = "wlan"
guid = "{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}"
description = "Built-in Wireless"
kind = "wireless"
pnp_id = 'PCI\W1'
connection = "Wireless Network Connection"
bands = ["b", "g"]

[services]
wzcsvc = "stopped"

[stored.options]
manual_switch = 1
exclusive_mode = 1

[[stored.profiles]]
name = "Office A"
kind = "wireless"
ssid = "office"
channel = 1
auth = "wpa-psk"
encryption = "tkip"
key = "quorvane-office-2006"
dhcp = false
dhcp_dns = false
ip = "10.0.0.40"
subnet = "255.255.255.0"
gateway = "10.0.0.1"
dns1 = "10.0.0.2"
printer = "Office Laser"

[[stored.profiles]]
name = "Office B"
kind = "wireless"
ssid = "office"
channel = 1
auth = "wpa-psk"
encryption = "tkip"
key = "quorvane-office-2006"
dhcp = false
dhcp_dns = false
ip = "10.0.0.41"
subnet = "255.255.255.0"
gateway = "10.0.0.1"
dns1 = "10.0.0.3"
printer = "Office Laser"
)";

// The notebook, the stores and the worker are built once, outside the timed loop, so an iteration
// covers one apply from its start to its report.
void BM_WirelessFixedAddressApply(benchmark::State& state) {
  {
    bench::NotebookWorld world(kScenario, true);
    if (!world.ready) {
      state.SkipWithError(world.error.c_str());
      return;
    }
    platform::VirtualClock& clock = world.clock;
    platform::Trace& trace = world.trace;
    platform::Registry& registry = *world.registry;
    sim::SimulatedNotebook& notebook = *world.notebook;
    driver::DriverChannel& channel = *world.channel;
    netconfig::AdapterTable& table = *world.table;
    std::atomic<int32_t> noticeStyle{1};
    common::MessageCatalogue catalogue(common::Language::English, noticeStyle);
    engine::EngineState engineState(clock, table, catalogue, trace);
    common::ProgramOptions options(registry);
    options.load();
    auto text = [&catalogue](int n) { return std::string(catalogue.text(n)); };
    // The span is made anew on each call, so the store sees the adapters that discover() finds
    // further down, although it is built before them. It also holds the address of manualSwitch,
    // so options must outlive it.
    profiles::ProfileStore store(profiles::ProfileStore::Ports{
        .registry = registry,
        .protection = *world.protection,
        .trace = &trace,
        .adapters = [&table] { return std::span<netconfig::AdapterEntry>(&table.at(0), table.count()); },
        .manualSwitch = &options.manualSwitch,
        .messageText = text});
    netconfig::DevicePriority priority(netconfig::DevicePriority::Ports{
        notebook.bindingOrder(), table, trace, [&options] { return options.devPriority.load(); },
        [&engineState] { return engineState.currentAdapter.load(); }, text, &engineState.priorityKnown});
    platform::SystemRandomBytes random;
    // The worker's callbacks need these two objects, and both need the worker in their own ports.
    // They are therefore declared empty, captured by reference and filled in after the worker
    // exists; no apply may start before that, as the callbacks dereference them unchecked.
    std::unique_ptr<driver::WirelessControl> wireless;
    std::unique_ptr<netconfig::TcpipConfig> tcpip;
    std::atomic<int> reported{0};
    std::atomic<uint32_t> lastResult{0};
    // The report callback has to call the worker it is being passed to, so it goes through this
    // pointer, which is set right after construction.
    engine::ApplyWorker* self = nullptr;
    engine::ApplyWorker worker(engine::ApplyWorker::Ports{
        .engine = engineState,
        .store = store,
        .priority = priority,
        .options = options,
        .clock = clock,
        .trace = trace,
        .setNetwork = [&wireless](netconfig::AdapterEntry& a) { return wireless->setNetwork(a); },
        .applyTcpip = [&tcpip](netconfig::AdapterEntry& a, const netconfig::TcpipSettings& s) { return tcpip->apply(a, s); },
        .resetToDhcp = [&tcpip](netconfig::AdapterEntry& a) { return tcpip->resetToDhcp(a); },
        .restartRadio = {},
        .tcpipCancel = channel.tcpipCancelEvent(),
        .report = [&](engine::ApplyRequest* r, uint32_t result) {
          // The order matters: the timed loop waits for reported to change and then reads
          // lastResult. Counting up last means that the apply is completed and its result stored
          // by the time the loop sees the change.
          self->complete(*r, result);
          lastResult = result;
          ++reported;
        },
        .notice = {},
        .wiredCheck = {},
        .askContinue = {},
        .owner = 0,
        .keepAlive = {}});
    self = &worker;
    // Read on each call rather than copied, so both users follow the current option.
    auto exclusive = [&options] { return options.exclusiveMode.load() != 0; };
    wireless = std::make_unique<driver::WirelessControl>(driver::WirelessControl::Ports{
        channel, clock, worker, trace, random, exclusive, [&store] { store.markers().demoteActive(); },
        [](netconfig::AdapterEntry&) {}});
    tcpip = std::make_unique<netconfig::TcpipConfig>(netconfig::TcpipConfig::Ports{
        registry, notebook.ipHelper(), notebook.commands(), notebook.spooler(), clock, trace, worker,
        channel.tcpipCancelEvent(), [&table](netconfig::AdapterEntry& e) { return table.readIpInfo(e); }, text,
        exclusive, [] { return false; }});
    table.discover();
    clock.runFor(100);
    // The scenario describes one adapter, and at(0) below relies on it having been found.
    if (table.count() != 1) {
      state.SkipWithError("no adapter");
      return;
    }
    netconfig::AdapterEntry& wlan = table.at(0);
    int n = 0;
    for (auto _ : state) {
      const int before = reported.load();
      // n is raised before the test, so the first apply takes Office A (1 is odd), the second
      // Office B, and so on. No apply repeats the profile before it.
      worker.start(++n % 2 != 0 ? "Office A" : "Office B", wlan, 1);
      // Virtual time moves on in steps of 50 ms until the report comes. The limit of 100000 steps
      // is 5,000,000 ms, about 83 virtual minutes, so an apply that never reports ends the
      // benchmark instead of hanging it.
      for (int i = 0; i < 100000 && reported.load() == before; ++i) clock.runFor(50);
      // An unchanged count means the limit was reached; otherwise lastResult belongs to this
      // apply.
      if (reported.load() == before || lastResult.load() != engine::apply_result::kSuccess) {
        state.SkipWithError("the apply did not succeed");
        break;
      }
    }
    // The loop is left with break, not return, so a failed run comes through here too. The
    // worker's callbacks refer to locals of this block and must not run once those are gone.
    worker.stop(platform::kInfinite);
  }
}
// By default only the benchmark's own thread is counted, which would miss the work done on the
// worker's thread.
BENCHMARK(BM_WirelessFixedAddressApply)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
