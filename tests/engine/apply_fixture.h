#pragma once
// The engine's apply on a small notebook: discovery, the engine state, the profile store
// over the notebook's registry, device priority, wireless control and the apply worker,
// wired as the main view wires them. The completion runs where the report arrives (the
// worker's thread here; the main view's thread in the program). Also the parts the
// engine's notebooks are built from: the adapters "WLAN" and "LAN" and their LAN.

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "driver/wireless_control.h"
#include "engine/apply_worker.h"
#include "engine/engine_state.h"
#include "netconfig/device_priority.h"
#include "netconfig/tcpip_config.h"
#include "platform/data_protection.h"
#include "platform/random_bytes.h"
#include "profiles/profile_store.h"
#include "tests/netconfig/discovery_fixture.h"
#include "tests/sim/notebook_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qrv::engine::testing {

using sim::test::AdapterSpec;
using sim::test::NotebookBuilder;

/// The wireless adapter "WLAN" of the engine's notebooks (bands b and g).
inline AdapterSpec wlanAdapter() {
  return {.id = "wlan",
          .guid = "{11111111-2222-3333-4444-555555555555}",
          .description = "WLAN",
          .kind = "wireless",
          .pnpId = "PCI\\\\W1",
          .connection = "Wireless Network Connection",
          .bands = R"(["b", "g"])"};
}

/// The wired adapter "LAN", its cable in `cable` (none: no cable line).
inline AdapterSpec lanAdapter(std::optional<std::string> cable = "lan") {
  return {.id = "eth",
          .guid = "{22222222-2222-3333-4444-555555555555}",
          .description = "LAN",
          .kind = "wired",
          .pnpId = "PCI\\\\E1",
          .connection = "Local Area Connection",
          .cable = std::move(cable)};
}

/// The LAN "lan" (gateway 10.0.0.1, leases from 10.0.0.100, DNS 10.0.0.2 when `dns`) and
/// the network `ssid` on channel 6 into it.
inline NotebookBuilder lanNotebook(const std::string& ssid, bool dns = true) {
  return NotebookBuilder()
      .segment("lan", "10.0.0.1",
               std::string("dhcp_pool = \"10.0.0.100\"\n") + (dns ? "dns = [\"10.0.0.2\"]\n" : "") + "traffic_ms = 0")
      .network({ssid, "00:11:22:33:44:01", 6, "segment = \"lan\""});
}

/// `lanNotebook` with "WLAN" and "LAN" present, the wired adapter first in the binding
/// order.
inline NotebookBuilder twoAdapterNotebook(const std::string& ssid) {
  return lanNotebook(ssid).adapter(wlanAdapter()).adapter(lanAdapter()).binding({"eth", "wlan"});
}

/// What the page and the list were told, in order.
class RecordedSide final : public ApplyList, public ApplyPage {
 public:
  bool selected(profiles::ProfileListEntry& out) override {
    if (selection.name.empty()) return false;
    out = selection;
    return true;
  }
  void markApplying(AdapterEntry&, std::string_view name) override { add("applying \"" + std::string(name) + "\""); }
  void markInUse(AdapterEntry&, std::string_view name) override { add("in use \"" + std::string(name) + "\""); }
  void enableControls(AdapterEntry&) override { add("controls"); }
  void turnOnAutoSwitch(std::string_view name) override { add("switch on \"" + std::string(name) + "\""); }
  void showDisableButton() override { add("disable button"); }
  void enableApply(bool enabled) override { add(enabled ? "apply on" : "apply off"); }
  void showAdhocNote() override { add("ad hoc note"); }
  void showConnectionLine(std::string_view text) override { add("connection \"" + std::string(text) + "\""); }
  void showPageLines(std::string_view profile, std::string_view status) override {
    add("lines \"" + std::string(profile) + "\" \"" + std::string(status) + "\"");
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool called(const std::string& call) {
    const std::vector<std::string> all = calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }

  profiles::ProfileListEntry selection;

 private:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

/// A text as a trace line shows it: a line break as "\\n".
inline std::string escaped(std::string text) {
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
  return text;
}

/// A text of a trace line with its line breaks again.
inline std::string unescaped(std::string text) {
  for (size_t at = 0; (at = text.find("\\n", at)) != std::string::npos; ++at) text.replace(at, 2, "\n");
  return text;
}

/// One finished apply as the report saw it.
struct Reported {
  std::string name;
  uint32_t result = 0;
  uint64_t atMs = 0;
};

class ApplyRig {
 public:
  explicit ApplyRig(const std::string& toml)
      : d(toml),
        catalogue(common::Language::English, noticeStyle),
        engine(d.book.clock, d.table, catalogue, d.book.trace, gate),
        options(*d.book.registry),
        store(profiles::ProfileStore::Ports{
            .registry = *d.book.registry,
            .protection = protection(),
            .trace = &d.book.trace,
            .adapters = [this] { return std::span<AdapterEntry>(&d.table.at(0), d.table.count()); },
            .manualSwitch = &options.manualSwitch,
            .messageText = [this](int n) { return std::string(catalogue.text(n)); }}),
        priority(netconfig::DevicePriority::Ports{
            d.book.nb().bindingOrder(), d.table, d.book.trace, [this] { return options.devPriority.load(); },
            [this] { return engine.currentAdapter.load(); }, [this](int n) { return std::string(catalogue.text(n)); },
            &engine.priorityKnown}),
        worker(ApplyWorker::Ports{
            .engine = engine,
            .store = store,
            .priority = priority,
            .options = options,
            .clock = d.book.clock,
            .trace = d.book.trace,
            .setNetwork = [this](AdapterEntry& a) { return wireless->setNetwork(a); },
            .applyTcpip = [this](AdapterEntry& a, const netconfig::TcpipSettings& s) { return tcpip->apply(a, s); },
            .resetToDhcp = [this](AdapterEntry& b) { return resetHook ? resetHook(b) : tcpip->resetToDhcp(b); },
            .restartRadio = [this](AdapterEntry& a) { wireless->restartRadio(a); },
            .tcpipCancel = d.channel.tcpipCancelEvent(),
            .report = [this](ApplyRequest* r, uint32_t result) { onReport(r, result); },
            .notice = [this](AdapterEntry&, std::string text) { notices.push_back(std::move(text)); },
            .wiredCheck = [this](AdapterEntry& a, const profiles::ProfileListEntry& e) {
              return !wiredCheck || wiredCheck(a, e);
            },
            .askContinue = [this] { return askContinue && askContinue(); },
            .owner = 0,
            .keepAlive = {},
            .viewGate = gate}) {
    options.load();
    wireless = std::make_unique<driver::WirelessControl>(driver::WirelessControl::Ports{
        d.channel, d.book.clock, worker, d.book.trace, random, [this] { return options.exclusiveMode.load() != 0; },
        [this] { store.markers().demoteActive(); }, [](AdapterEntry&) {}});
    tcpip = std::make_unique<netconfig::TcpipConfig>(netconfig::TcpipConfig::Ports{
        *d.book.registry, d.book.nb().ipHelper(), d.book.nb().commands(), d.book.nb().spooler(), d.book.clock,
        d.book.trace, worker, d.channel.tcpipCancelEvent(), [this](AdapterEntry& e) { return d.table.readIpInfo(e); },
        [this](int n) { return std::string(catalogue.text(n)); }, [this] { return options.exclusiveMode.load() != 0; },
        [this] { return options.ipSupportMode.load() != 0; }});
    d.table.discover();
    worker.attachList(&side);
    worker.attachPage(&side);
  }
  ~ApplyRig() { worker.stop(platform::kInfinite); }

  AdapterEntry& at(size_t i) { return d.table.at(i); }

  /// Starts an apply and lets virtual time run until it has been reported.
  Reported applyAndWait(const std::string& name, AdapterEntry& a, uint32_t mode = 1, uint64_t boundMs = 120000) {
    const size_t before = reportCount();
    worker.start(name, a, mode);
    for (uint64_t t = 0; t < boundMs && reportCount() == before; t += 100) d.book.run(100);
    std::lock_guard lock(mutex);
    EXPECT_GT(reports.size(), before) << "the apply of " << name << " was not reported";
    return reports.size() > before ? reports.back() : Reported{};
  }
  size_t reportCount() {
    std::lock_guard lock(mutex);
    return reports.size();
  }
  /// The status texts of the apply's end line in the trace, whole.
  std::vector<std::string> statusTexts(size_t adapter) {
    std::vector<std::string> out;
    for (const std::string& l : d.book.trace.channel("status")) {
      const std::string prefix = "status: adapter " + std::to_string(adapter) + ": ";
      const size_t at = l.find(prefix);
      if (at != std::string::npos) out.push_back(unescaped(l.substr(at + prefix.size())));
    }
    return out;
  }
  /// The OIDs wireless control set.
  size_t oidSets() {
    size_t n = 0;
    for (const std::string& l : d.book.trace.channel("wireless")) n += l.find("wireless: set ") != std::string::npos;
    return n;
  }

  netconfig::testing::Discovery d;
  std::atomic<int32_t> noticeStyle{0};
  common::MessageCatalogue catalogue;
  /// The view's gate: the engine state's and the worker's calls into the page pass it.
  std::shared_ptr<CallGate> gate = std::make_shared<CallGate>();
  EngineState engine;
  common::ProgramOptions options;
  std::unique_ptr<platform::DataProtection> protection_;
  profiles::ProfileStore store;
  netconfig::DevicePriority priority;
  platform::SystemRandomBytes random;
  ApplyWorker worker;
  std::unique_ptr<driver::WirelessControl> wireless;
  std::unique_ptr<netconfig::TcpipConfig> tcpip;
  RecordedSide side;
  /// The Apply button's wired check (null passes) and its question (null answers No).
  std::function<bool(AdapterEntry&, const profiles::ProfileListEntry&)> wiredCheck;
  std::function<bool()> askContinue;
  std::vector<std::string> notices;
  /// What putting another adapter back to DHCP does in a test (none: TCP/IP's own).
  std::function<bool(AdapterEntry&)> resetHook;
  std::mutex mutex;
  std::vector<Reported> reports;

 private:
  const platform::DataProtection& protection() {
    EXPECT_EQ(platform::DataProtection::open(d.book.dir.path(), protection_), platform::DataProtection::OpenResult::ok);
    return *protection_;
  }
  void onReport(ApplyRequest* r, uint32_t result) {
    // The report counts once the completion has run, so a test that sees it also sees
    // what the completion changed (it runs on the worker's thread here).
    const Reported report{r->requestName, result, d.book.clock.monotonicMs()};
    worker.complete(*r, result);
    std::lock_guard lock(mutex);
    reports.push_back(report);
  }
};

}  // namespace qrv::engine::testing
