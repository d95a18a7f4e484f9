#pragma once
// Where the run meets the simulated notebook: the machine directory and its registry
// store are opened, the scenario (a file, or the built-in notebook) is loaded and the
// notebook built on the run's clock; its desktop and scripted answers serve the windows.

#include "app/program_ports.h"
#include "framework/message_box.h"
#include "framework/runner.h"
#include "platform/data_protection.h"
#include "platform/handle_table.h"
#include "platform/registry.h"
#include "sim/simulated_notebook.h"

#include <memory>
#include <optional>
#include <string>

namespace qrv::app {

class NotebookSeam final : public framework::ScenarioSeam, private framework::MessageBoxAnswers {
 public:
  NotebookSeam() = default;
  ~NotebookSeam() override;

  bool load(const framework::RunnerOptions& options, platform::Clock& clock, platform::Trace& trace,
            std::string* error) override;
  platform::Desktop* desktop() override { return notebook_ ? &notebook_->desktop() : nullptr; }
  framework::MessageBoxAnswers* answers() override { return this; }
  void start(framework::RunContext& context) override;
  uint64_t timelineLengthMs() const override;
  void stop() override;
  /// The run is over and the program's handles are closed: the notebook goes.
  void release() override;

  /// The ports for the program; valid after a successful load().
  ProgramPorts ports(const std::string& commandLine, const std::string& programDir);
  sim::SimulatedNotebook* notebook() const { return notebook_.get(); }

  /// The machine directory used when the command line names none: the user's data
  /// directory for an interactive run; a fresh directory for a headless one, so runs
  /// never meet (it is removed at the end).
  static std::string defaultMachineDir(bool headless, bool* temporary);

 private:
  std::optional<framework::ScriptedAnswer> next(const framework::MessageBoxRequest& box) override;

  platform::Clock* clock_ = nullptr;
  platform::Trace* trace_ = nullptr;
  std::string machineDir_;
  bool temporaryDir_ = false;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<platform::DataProtection> protection_;  ///< the machine key (stored profiles' KeyData)
  platform::HandleTable handles_;
  std::unique_ptr<sim::SimulatedNotebook> notebook_;
};

}  // namespace qrv::app
