#pragma once
// The whole program for a benchmark of its running costs, started as the runner starts
// it: a fresh machine directory with its registry store, a simulated notebook from one
// of the scenarios/ files, the program's resources, the window framework on the
// benchmark's clock, and the program's start-up (CQRV3App). The steps are apart, so that
// a benchmark can look at the process between them: the threads the notebook made
// before the program's, the time from the program's start.
//
// Made in main() after an OffscreenQt, on the thread that is the clock's user-interface
// thread; everything is ended in reverse order and the machine directory removed when
// the WholeProgram goes.

#include "app/program_ports.h"
#include "app/qrv3_app.h"
#include "framework/application.h"
#include "framework/resources.h"
#include "platform/clock.h"
#include "platform/handle_table.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "sim/simulated_notebook.h"

#include <QApplication>

#include <memory>
#include <string>

namespace qrv::bench {

/// Reads the whole file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

/// Qt for a benchmark's process, on the offscreen platform. Readies the process first as
/// the program's own entry does (so Qt finds a runtime directory of this user's, made
/// owner-only when the session has none). Made once, first thing in main().
class OffscreenQt {
 public:
  explicit OffscreenQt(const char* programName);
  ~OffscreenQt();
  OffscreenQt(const OffscreenQt&) = delete;
  OffscreenQt& operator=(const OffscreenQt&) = delete;

 private:
  int argc_ = 1;  // Qt keeps a reference to it for its whole life
  std::string name_;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> qt_;
};

class WholeProgram {
 public:
  /// `name` names the machine directory and the errors; `clock` (kept by the caller, the
  /// calling thread registered with it as "ui") drives the framework's `loop`.
  WholeProgram(std::string name, platform::Clock& clock, framework::LoopKind loop);
  ~WholeProgram();
  WholeProgram(const WholeProgram&) = delete;
  WholeProgram& operator=(const WholeProgram&) = delete;

  /// Makes the machine directory and its registry store and builds the notebook of
  /// scenarios/`scenarioFile` (its timeline not started). False, said on stderr, when
  /// any of it fails.
  bool buildNotebook(const std::string& scenarioFile);
  /// Loads the program's resources and makes the window framework and the program's
  /// ports. False, said on stderr, when the resources do not load.
  bool prepareProgram();
  /// Runs the program's start-up. False, said on stderr, unless the program runs.
  bool start();
  /// Ends the program (the framework and the notebook stay).
  void stop();

  framework::Application& app() { return *app_; }
  sim::SimulatedNotebook& notebook() { return *notebook_; }
  platform::Trace& trace() { return trace_; }

 private:
  /// The machine directory; removed with all in it once everything else has ended.
  struct MachineDir {
    std::string path;
    ~MachineDir();
  };

  bool fail(const std::string& what);

  std::string name_;
  platform::Clock& clock_;
  framework::LoopKind loop_;
  MachineDir dir_;
  platform::Trace trace_;
  std::unique_ptr<platform::Registry> registry_;
  platform::HandleTable handles_;
  std::unique_ptr<sim::SimulatedNotebook> notebook_;
  framework::ResourceTable resources_;
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<app::ProgramPorts> ports_;
  std::unique_ptr<app::CQRV3App> program_;
};

}  // namespace qrv::bench
