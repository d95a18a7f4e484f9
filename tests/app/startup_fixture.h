#pragma once
// A whole program start in one test: Qt's offscreen platform, a virtual clock with this
// thread as the user-interface thread, a machine directory with its registry store, a
// simulated notebook from a few lines of scenario, the program's resources, and the
// program's start-up (CQRV3App) as the runner would run it.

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
#include "ui/program_resources.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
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
    EXPECT_TRUE(ui::loadProgramResources(resources_, &error)) << error;
    framework::ApplicationOptions o;
    o.clock = &clock_;
    o.trace = &trace_;
    o.desktop = &notebook_->desktop();
    o.resources = &resources_;
    o.language = notebook_->machineFacts().localeId() == 1042 ? 1042 : 1033;
    app_ = std::make_unique<framework::Application>(o);
    app_->messageBoxes().setAnswers(&answers_);
    app_->menus().setChooser(&choices_);
    ports_ = std::make_unique<ProgramPorts>(ProgramPorts{
        clock_, trace_, *registry_, handles_, notebook_->machineFacts(), notebook_->deviceFiles(),
        notebook_->serviceManager(), notebook_->sessions(), notebook_->displayDevices(), notebook_->ipHelper(),
        notebook_->bindingOrder(), dir_->path(), commandLine, dir_->path()});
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

/// A notebook with one wireless and one wired adapter; `machine` and `driver` are the
/// bodies of those sections.
inline std::string notebook(const std::string& machine = "", const std::string& driver = "",
                            const std::string& timeline = "") {
  // A fixed language unless the test names one, whatever the test process's locale.
  const std::string locale = machine.find("locale") == std::string::npos ? "locale = 1033\n" : "";
  return "[machine]\n" + locale + machine + "\n[driver]\n" + driver +
         R"(
[[segments]]
name = "lan"
gateway = "192.168.0.1"

[[adapters]]
id = "wlan"
guid = "{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}"
description = "Intel(R) PRO/Wireless 2200BG Network Connection"
kind = "wireless"
bands = ["b", "g"]

[[adapters]]
id = "eth"
guid = "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}"
description = "Broadcom 440x 10/100 Integrated Controller"
kind = "wired"
cable = "lan"
)" + timeline;
}

}  // namespace qrv::app::testing
