#include "app/notebook_seam.h"

#include "sim/scenario_parser.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace qrv::app {

namespace fs = std::filesystem;

NotebookSeam::~NotebookSeam() { release(); }

std::string NotebookSeam::defaultMachineDir(bool headless, bool* temporary) {
  *temporary = false;
  if (headless) {
    std::string pattern = (fs::temp_directory_path() / "quorvane-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      *temporary = true;
      return pattern;
    }
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = data && *data ? fs::path(data) : fs::path(home && *home ? home : "/tmp") / ".local/share";
  return (base / "quorvane" / "machine").string();
}

bool NotebookSeam::load(const framework::RunnerOptions& options, platform::Clock& clock, platform::Trace& trace,
                        std::string* error) {
  clock_ = &clock;
  trace_ = &trace;
  machineDir_ = options.machineDir.empty() ? defaultMachineDir(options.headless, &temporaryDir_) : options.machineDir;
  std::error_code ec;
  fs::create_directories(machineDir_, ec);
  ::chmod(machineDir_.c_str(), 0700);  // the store, the key and the instance socket are the user's alone
  if (platform::Registry::open(machineDir_, registry_) != platform::ERROR_SUCCESS) {
    *error = "cannot open the registry store in " + machineDir_;
    return false;
  }
  if (platform::DataProtection::open(machineDir_, protection_) != platform::DataProtection::OpenResult::ok) {
    *error = "cannot open the machine key in " + machineDir_;
    return false;
  }
  sim::Scenario scenario;
  std::string why;
  const bool loaded = options.scenario.empty() ? sim::ScenarioParser::loadDefault(scenario, why)
                                               : sim::ScenarioParser::loadFile(options.scenario, scenario, why);
  if (!loaded) {
    *error = why;
    return false;
  }
  notebook_ = std::make_unique<sim::SimulatedNotebook>(scenario, clock, *registry_, handles_, trace, protection_.get());
  return true;
}

void NotebookSeam::start(framework::RunContext& context) {
  framework::ScreenshotRequests* shots = &context.screenshots;
  notebook_->changes().setScreenshotHook([shots](const std::string& label) { shots->requestScreenshot(label); });
}

void NotebookSeam::stop() {
  if (notebook_) notebook_->changes().setScreenshotHook(nullptr);
}

void NotebookSeam::release() {
  notebook_.reset();
  registry_.reset();
  protection_.reset();
  if (temporaryDir_) {
    std::error_code ec;
    fs::remove_all(machineDir_, ec);
    temporaryDir_ = false;
  }
}

ProgramPorts NotebookSeam::ports(const std::string& commandLine, const std::string& programDir) {
  sim::SimulatedNotebook& n = *notebook_;
  return ProgramPorts{*clock_,          *trace_,          *registry_,       handles_,         n.machineFacts(),
                      n.deviceFiles(),  n.serviceManager(), n.sessions(),   n.displayDevices(), n.ipHelper(),
                      n.bindingOrder(), machineDir_,      commandLine,      programDir};
}

std::optional<framework::ScriptedAnswer> NotebookSeam::next(const framework::MessageBoxRequest&) {
  if (!notebook_) return std::nullopt;
  if (auto answer = notebook_->takeMessageBoxAnswer()) return framework::ScriptedAnswer{*answer, 0};
  return std::nullopt;
}

}  // namespace qrv::app
