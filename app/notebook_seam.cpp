/*
 * Sets up the simulated notebook for a run and lends its parts to the program and the runner. load
 * picks the machine directory, opens the registry store and the machine key in it, reads the
 * scenario and builds the notebook from them. Only after that may ports and start be called, since
 * both use the notebook without a check. start connects the timeline to the runner's screenshots
 * and window actions, stop disconnects them, and release tears everything down.
 */
#include "app/notebook_seam.h"

#include "platform/machine_dir.h"
#include "sim/scenario_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qrv::app {

namespace fs = std::filesystem;

namespace {

// Whether `path` can be opened for reading; else `why` gets the system's reason. A FIFO
// is opened without waiting for a writer: whether such a file will do is the loader's call.
bool readable(const std::string& path, std::string* why) {
  // O_NONBLOCK is what keeps the open of a FIFO from blocking until a writer appears.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = "cannot read the scenario " + path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

// A window action of the timeline as the window driver takes it.
framework::DriveAction driveActionOf(const sim::TimelineEvent& e) {
  framework::DriveAction a;
  // An action that driveKindOf doesn't know becomes TraceControls.
  a.kind = framework::driveKindOf(e.action).value_or(framework::DriveKind::TraceControls);
  a.target.title = e.window;
  a.target.className = e.windowClass;
  a.target.page = e.page;
  a.control = static_cast<int>(e.control);
  a.text = e.text;
  a.append = e.append;
  // Copied only when the event has an index; otherwise the action keeps its own default.
  if (e.index) a.index = static_cast<int>(*e.index);
  a.item = e.item;
  a.on = e.on;
  a.command = static_cast<int>(e.command);
  // Any text other than "right" or "double" means a left click.
  a.button = e.button == "right"    ? framework::TrayButton::Right
             : e.button == "double" ? framework::TrayButton::Double
                                    : framework::TrayButton::Left;
  return a;
}

}  // namespace

NotebookSeam::~NotebookSeam() { release(); }

// Sets `temporary` only when a fresh directory was really made, because release deletes the
// directory on the strength of it. If mkdtemp fails, a headless run falls back to the lasting
// directory, which must survive the run.
std::string NotebookSeam::defaultMachineDir(bool headless, bool* temporary) {
  *temporary = false;
  if (headless) {
    std::string pattern = (fs::temp_directory_path() / "quorvane-run-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so `pattern` then holds the real path.
    if (::mkdtemp(pattern.data()) != nullptr) {
      *temporary = true;
      return pattern;
    }
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty variable counts as unset. With XDG_DATA_HOME unset and HOME=/home/user the result is
  // /home/user/.local/share/quorvane/machine.
  const fs::path base = data && *data ? fs::path(data) : fs::path(home && *home ? home : "/tmp") / ".local/share";
  return (base / "quorvane" / "machine").string();
}

bool NotebookSeam::load(const framework::RunnerOptions& options, platform::Clock& clock, platform::Trace& trace,
                        std::string* error) {
  clock_ = &clock;
  trace_ = &trace;
  // temporaryDir_ is set before the first early return, so a temporary directory is removed even
  // when the load fails later. A directory named in the options never sets it.
  machineDir_ = options.machineDir.empty() ? defaultMachineDir(options.headless, &temporaryDir_) : options.machineDir;
  // Made owner-only when we make it; an existing directory keeps its modes, and one that
  // other users can write into is refused (the run ends as for a bad option).
  if (!platform::MachineDirectory::prepare(machineDir_, error)) return false;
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
  // Tried before parsing so that a file that can't be opened is reported with the system's own
  // reason.
  if (!options.scenario.empty() && !readable(options.scenario, &why)) {
    *error = why;
    return false;
  }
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
  // The hooks hold pointers into `context`, so it must stay alive until stop clears them. Both are
  // set before the timeline starts, so its first events already find them.
  notebook_->changes().setScreenshotHook([shots](const std::string& label) { shots->requestScreenshot(label); });
  framework::WindowActions* actions = &context.actions;
  notebook_->changes().setWindowActionHook(
      [actions](const sim::TimelineEvent& e) { actions->requestAction(driveActionOf(e)); });
  notebook_->startTimeline();
}

uint64_t NotebookSeam::timelineLengthMs() const {
  uint64_t last = 0;
  if (notebook_) {
    // Takes the largest time, so the events need not be in order: 500, 3000 and 1200 give 3000. An
    // empty timeline or no notebook gives 0.
    for (const sim::TimelineEvent& e : notebook_->scenario().timeline) last = std::max(last, e.atMs);
  }
  return last;
}

void NotebookSeam::stop() {
  // There is no notebook when load failed or release has already run.
  if (!notebook_) return;
  notebook_->changes().setScreenshotHook(nullptr);
  notebook_->changes().setWindowActionHook(nullptr);
}

void NotebookSeam::release() {
  // The notebook goes first because it was built on the registry and the protection object.
  notebook_.reset();
  registry_.reset();
  protection_.reset();
  if (temporaryDir_) {
    std::error_code ec;
    // The error code overload reports a failed removal without a filesystem exception, which
    // matters because the destructor comes through here. The result is ignored, and clearing the
    // flag makes a second release harmless.
    fs::remove_all(machineDir_, ec);
    temporaryDir_ = false;
  }
}

ProgramPorts NotebookSeam::ports(const std::string& commandLine, const std::string& programDir) {
  sim::SimulatedNotebook& n = *notebook_;
  return ProgramPorts{*clock_,          *trace_,          *registry_,       handles_,         n.machineFacts(),
                      n.deviceFiles(),  n.serviceManager(), n.sessions(),   n.displayDevices(), n.ipHelper(),
                      n.bindingOrder(), n.commands(),     n.spooler(),      machineDir_,      commandLine,
                      programDir};
}

std::optional<framework::ScriptedAnswer> NotebookSeam::next(const framework::MessageBoxRequest&) {
  if (!notebook_) return std::nullopt;
  if (auto answer = notebook_->takeMessageBoxAnswer()) return framework::ScriptedAnswer{*answer, 0};
  // No value means the scenario has no answer for this box.
  return std::nullopt;
}

}  // namespace qrv::app
