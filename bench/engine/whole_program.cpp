/*
 * Runs the whole program against a simulated notebook for the benchmarks, in stages that hand
 * their results on through members. A scenario first becomes a notebook with its registry in a
 * temporary directory, then the application and the ports are made from that notebook, and last
 * the program itself is created and started. Each stage uses what the one before it left, so the
 * order must be kept. A stage that fails prints its reason and returns false.
 */
#include "bench/engine/whole_program.h"

#include "platform/process_start.h"
#include "sim/scenario_parser.h"
#include "ui/program_resources.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace qrv::bench {

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

OffscreenQt::OffscreenQt(const char* programName) : name_(programName) {
  // Before Qt starts: it looks for the runtime directory as it comes up.
  std::string warning;
  // A failure here is only reported; Qt is started all the same.
  if (!platform::prepareProcess(&warning)) std::fprintf(stderr, "%s: %s\n", programName, warning.c_str());
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps using argc and argv after its constructor, so they are members, and name_
  // must not change while it lives.
  argv_[0] = name_.data();
  qt_ = std::make_unique<QApplication>(argc_, argv_);
}

OffscreenQt::~OffscreenQt() = default;

// The path stays empty until a directory has been made, so nothing is removed before that. The
// error code keeps remove_all from throwing out of the destructor.
WholeProgram::MachineDir::~MachineDir() {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

WholeProgram::WholeProgram(std::string name, platform::Clock& clock, framework::LoopKind loop)
    : name_(std::move(name)), clock_(clock), loop_(loop), trace_(clock) {}

WholeProgram::~WholeProgram() = default;

// Returns false in every case, so a caller can report and leave in one statement.
bool WholeProgram::fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", name_.c_str(), what.c_str());
  return false;
}

bool WholeProgram::buildNotebook(const std::string& scenarioFile) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("qrv-" + name_ + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail("no machine directory");
  // Stored at once, so the directory is removed even if a later step fails.
  dir_.path = pattern;
  std::string error;
  sim::Scenario scenario;
  if (!sim::ScenarioParser::parse(readFile(QRV_SCENARIO_DIR "/" + scenarioFile), scenarioFile, scenario, error)) {
    return fail(error);
  }
  if (platform::Registry::open(dir_.path, registry_) != platform::ERROR_SUCCESS) {
    return fail("the registry store in " + dir_.path + " does not open");
  }
  notebook_ = std::make_unique<sim::SimulatedNotebook>(scenario, clock_, *registry_, handles_, trace_);
  return true;
}

bool WholeProgram::prepareProgram() {
  std::string error;
  if (!ui::loadProgramResources(resources_, &error)) return fail(error);
  framework::ApplicationOptions o;
  o.clock = &clock_;
  o.trace = &trace_;
  o.desktop = &notebook_->desktop();
  o.resources = &resources_;
  o.loop = loop_;
  app_ = std::make_unique<framework::Application>(o);
  ports_ = std::make_unique<app::ProgramPorts>(app::ProgramPorts{
      clock_, trace_, *registry_, handles_, notebook_->machineFacts(), notebook_->deviceFiles(),
      notebook_->serviceManager(), notebook_->sessions(), notebook_->displayDevices(), notebook_->ipHelper(),
      notebook_->bindingOrder(), notebook_->commands(), notebook_->spooler(), dir_.path, "quorvane", dir_.path});
  return true;
}

bool WholeProgram::start() {
  program_ = std::make_unique<app::CQRV3App>(*app_, *ports_);
  // A result of secondInstance counts as a failure here too.
  return program_->InitInstance() == app::StartResult::running || fail("the program did not start");
}

// Only the program goes; the trace stays readable afterwards.
void WholeProgram::stop() { program_.reset(); }

}  // namespace qrv::bench
