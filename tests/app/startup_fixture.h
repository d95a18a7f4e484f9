#pragma once
// A whole program start in one test: Qt's offscreen platform, a virtual clock with this
// thread as the user-interface thread, a machine directory with its registry store, a
// simulated notebook from a few lines of scenario, the program's resources, and the
// program's start-up (CQRV3App) as the runner would run it. Below it, the parts the
// program's tests build their notebooks from: the built-in adapters, the office LAN and
// its networks, the profiles Office and Home, and the main page's and start-up's notebooks.

#include "app/program_ports.h"
#include "app/qrv3_app.h"
#include "framework/application.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/notify_area.h"
#include "framework/resources.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "platform/virtual_clock.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"
#include "tests/platform/temp_machine_dir.h"
#include "tests/sim/notebook_builder.h"
#include "tests/ui/program_application.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qrv::app::testing {

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

/// Answers message boxes from a queue, else with the default button.
class QueuedAnswers final : public framework::MessageBoxAnswers {
 public:
  std::deque<int> queue;
  std::optional<framework::ScriptedAnswer> next(const framework::MessageBoxRequest&) override {
    if (queue.empty()) return std::nullopt;
    const int a = queue.front();
    queue.pop_front();
    return framework::ScriptedAnswer{a, 0};
  }
};

/// Picks queued commands from tracked pop-up menus, else dismisses them.
class QueuedChoices final : public framework::MenuChooser {
 public:
  std::deque<int> queue;
  int choose(const framework::Menu&) override {
    if (queue.empty()) return 0;
    const int c = queue.front();
    queue.pop_front();
    return c;
  }
};

class StartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qtApp(); }

  /// Builds the notebook of `scenarioToml`, starts the program with `commandLine`, then
  /// the timeline. Returns what start-up said.
  StartResult start(const std::string& scenarioToml, const std::string& commandLine = "quorvane") {
    std::string error;
    EXPECT_EQ(platform::Registry::open(dir_->path(), registry_), platform::ERROR_SUCCESS);
    sim::Scenario scenario;
    EXPECT_TRUE(sim::ScenarioParser::parse(scenarioToml, "test.toml", scenario, error)) << error;
    notebook_ = std::make_unique<sim::SimulatedNotebook>(scenario, clock_, *registry_, handles_, trace_);
    const bool korean = notebook_->machineFacts().localeId() == 1042;
    EXPECT_TRUE(ui::testing::makeProgramApplication(
        {.clock = clock_,
         .trace = trace_,
         .desktop = notebook_->desktop(),
         .language = korean ? common::Language::Korean : common::Language::English},
        resources_, app_));
    app_->messageBoxes().setAnswers(&answers_);
    app_->menus().setChooser(&choices_);
    ports_ = std::make_unique<ProgramPorts>(ProgramPorts{
        clock_, trace_, *registry_, handles_, notebook_->machineFacts(), notebook_->deviceFiles(),
        notebook_->serviceManager(), notebook_->sessions(), notebook_->displayDevices(), notebook_->ipHelper(),
        notebook_->bindingOrder(), notebook_->commands(), notebook_->spooler(), dir_->path(), commandLine,
        dir_->path()});
    program_ = std::make_unique<CQRV3App>(*app_, *ports_);
    const StartResult result = program_->InitInstance();
    notebook_->startTimeline();  // as the runner does once the windows exist
    return result;
  }

  void TearDown() override {
    program_.reset();
    app_.reset();
    notebook_.reset();
    registry_.reset();
  }

  /// Ends the program and forgets the notebook and machine, for the next case of a table.
  void restart() {
    TearDown();
    dir_ = std::make_unique<platform::testing::TempMachineDir>();
    resources_ = framework::ResourceTable{};
  }

  /// Lets the program run for `ms` of virtual time.
  void runFor(uint64_t ms) { app_->runFor(ms); }

  std::vector<std::string> traced(const char* channel) const { return trace_.channel(channel); }
  /// True when some line of `channel` contains `text`.
  bool tracedContains(const char* channel, const std::string& text) const {
    for (const auto& l : trace_.channel(channel)) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<platform::testing::TempMachineDir> dir_ = std::make_unique<platform::testing::TempMachineDir>();
  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  std::unique_ptr<platform::Registry> registry_;
  platform::HandleTable handles_;
  std::unique_ptr<sim::SimulatedNotebook> notebook_;
  framework::ResourceTable resources_;
  QueuedAnswers answers_;
  QueuedChoices choices_;
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<ProgramPorts> ports_;
  std::unique_ptr<CQRV3App> program_;
};

using sim::test::AdapterSpec;
using sim::test::NetworkSpec;
using sim::test::NotebookBuilder;
using sim::test::ProfileSpec;
using sim::test::timelineAt;

inline const std::string kWlanGuid = "{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}";
inline const std::string kEthGuid = "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}";

/// The built-in wireless adapter (bands b and g) under `description`.
inline AdapterSpec builtInWireless(const std::string& description = "Built-in Wireless LAN") {
  return {.id = "wlan",
          .guid = kWlanGuid,
          .description = description,
          .kind = "wireless",
          .pnpId = "PCI\\W1",
          .connection = "Wireless Network Connection",
          .bands = R"(["b", "g"])"};
}

/// The built-in wired adapter under `description`, its cable in `cable` (none: no cable line).
inline AdapterSpec builtInWired(const std::string& description = "Built-in Ethernet Port",
                                std::optional<std::string> cable = std::nullopt) {
  return {.id = "eth",
          .guid = kEthGuid,
          .description = description,
          .kind = "wired",
          .pnpId = "PCI\\E1",
          .connection = "Local Area Connection",
          .cable = std::move(cable)};
}

/// The wireless adapter of the profile editor's tests: a product's PnP id, no connection
/// name in the registry.
inline AdapterSpec editorWireless(const std::string& description, const std::string& bands) {
  AdapterSpec wlan = builtInWireless(description);
  wlan.pnpId = "PCI\\VEN_8086&DEV_4220";
  wlan.connection = "";
  wlan.bands = bands;
  return wlan;
}

/// The wireless adapter of the notebooks that show real product names, as the device
/// combo lists them.
inline AdapterSpec productWireless() {
  return {.id = "wlan",
          .guid = kWlanGuid,
          .description = "Intel(R) PRO/Wireless 2200BG Network Connection",
          .kind = "wireless",
          .pnpId = "PCI\\VEN_8086&DEV_4220&SUBSYS_27018086&REV_05\\4&1C2BD9B2&0&10F0",
          .connection = "Wireless Network Connection",
          .bands = R"(["b", "g"])"};
}

/// The wired adapter of the notebooks that show real product names, its cable in `cable`.
inline AdapterSpec productWired(std::optional<std::string> cable = std::nullopt) {
  return {.id = "eth",
          .guid = kEthGuid,
          .description = "Broadcom 440x 10/100 Integrated Controller",
          .kind = "wired",
          .pnpId = "PCI\\VEN_14E4&DEV_4401&SUBSYS_01B01028&REV_01\\4&39A85202&0&40F0",
          .connection = "Local Area Connection",
          .cable = std::move(cable)};
}

/// English, on the LAN "lan": gateway 10.20.0.1, leases from 10.20.0.100, no other
/// traffic; `more` are further lines of the segment.
inline NotebookBuilder officeLan(const std::string& more = "") {
  return NotebookBuilder().machine("locale = 1033").segment("lan", "10.20.0.1",
                                                            "dhcp_pool = \"10.20.0.100\"\n" + more + "traffic_ms = 0");
}

/// The network "office" on channel 1, into "lan".
inline NetworkSpec officeNetwork(bool inRange = true) {
  return {"office", "00:0F:66:20:00:10", 1, std::string("segment = \"lan\"") + (inRange ? "" : "\nin_range = false")};
}

/// The network "home" on channel 6, into "lan".
inline NetworkSpec homeNetwork(bool inRange = true) {
  return {"home", "00:0F:66:20:00:11", 6, std::string("segment = \"lan\"") + (inRange ? "" : "\nin_range = false")};
}

/// Office's fixed address on "lan", with its own DNS server.
inline const std::string kOfficeFixedAddress =
    "dhcp = false\nip = \"10.20.0.40\"\nsubnet = \"255.255.255.0\"\ngateway = \"10.20.0.1\"\n"
    "dns1 = \"10.20.0.2\"\ndhcp_dns = false\n";

/// The profile Office: the network "office" on channel 1, first in switching order;
/// `more` are further lines.
inline ProfileSpec officeProfile(const std::string& more = "") {
  return {"Office", "wireless", "ssid = \"office\"\nchannel = 1\norder = 1\n" + more};
}

/// The profile Home: the network "home" on channel 6, second in switching order; `more`
/// are further lines.
inline ProfileSpec homeProfile(const std::string& more = "") {
  return {"Home", "wireless", "ssid = \"home\"\nchannel = 6\norder = 2\n" + more};
}

/// Knobs of the main page's notebook.
struct PageKnobs {
  int locale = 1033;
  int exclusive = 1;
  bool connected = true;  ///< "home" in the air and the cable in; else neither
  int rssi = -60;  ///< of "home"
  std::string options = {};  ///< further stored options
};

/// The main page's notebook: the adapters with real product names, the wireless one in
/// reach of "home" and the wired one on a DHCP LAN, one stored profile for each, and
/// automatic switching.
inline std::string pageNotebook(const PageKnobs& k = {}) {
  NotebookBuilder b;
  b.machine("locale = " + std::to_string(k.locale)).segment("lan", "10.0.0.1", "dhcp = true\ntraffic_ms = 0");
  if (k.connected) {
    b.network({"home", "00:14:BF:11:22:34", 6, "rssi = " + std::to_string(k.rssi) + "\nsegment = \"lan\""});
  }
  return b.adapter(productWireless())
      .adapter(productWired(k.connected ? std::optional<std::string>("lan") : std::nullopt))
      .options("manual_switch = 0\nexclusive_mode = " + std::to_string(k.exclusive) + "\n" + k.options)
      .profile({"Home", "wireless", "ssid = \"home\""})
      .profile({"Office LAN", "wired"});
}

/// The start-up tests' notebook, one wireless and one wired adapter, as parts a test can
/// add to: `machine` and `driver` are the bodies of those sections, `wirelessMore`
/// further lines of the wireless adapter.
inline NotebookBuilder notebookParts(const std::string& machine = "", const std::string& driver = "",
                                     const std::string& wirelessMore = "") {
  // A fixed language unless the test names one, whatever the test process's locale.
  const std::string locale = machine.find("locale") == std::string::npos ? "locale = 1033\n" : "";
  // Neither adapter has a PnP id or a connection name in the registry.
  AdapterSpec wlan = productWireless(), eth = productWired("lan");
  wlan.pnpId = wlan.connection = eth.pnpId = eth.connection = "";
  wlan.more = wirelessMore;
  return NotebookBuilder()
      .machine(locale + machine)
      .driver(driver)
      .segment("lan", "192.168.0.1", "")
      .adapter(wlan)
      .adapter(eth);
}

/// The start-up tests' notebook with `timeline` after it.
inline std::string notebook(const std::string& machine = "", const std::string& driver = "",
                            const std::string& timeline = "") {
  return notebookParts(machine, driver).toml() + timeline;
}

}  // namespace qrv::app::testing
