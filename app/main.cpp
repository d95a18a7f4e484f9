// Quorvane's entry. A first word naming a command (list, status, apply; see
// docs/command-line.md) runs the command line instead of the program. The runner takes its own options off the command line (--headless,
// --scenario, --machine, --until, --trace, --screenshots, --help, --version); the program
// gets the rest, where it looks for its autostart flag. The program runs against the
// simulated notebook the scenario describes (the built-in one when none is named).

#include "app/command_client.h"
#include "app/notebook_seam.h"
#include "common/program_options.h"
#include "app/qrv3_app.h"
#include "framework/application.h"
#include "framework/runner.h"
#include "platform/machine_facts.h"
#include "platform/process_start.h"
#include "ui/program_resources.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace qrv;

// The version the program shows in its About box and error captions.
constexpr std::string_view kVersion = "3.0107.0216.01";

class QuorvaneProgram final : public framework::RunnerProgram {
 public:
  explicit QuorvaneProgram(app::NotebookSeam& seam) : seam_(seam) {}

  bool loadResources(framework::ResourceTable& table, std::string* error) override {
    return ui::loadProgramResources(table, error);
  }
  uint16_t language() override {
    return common::resourceLanguage(common::languageForLocale(seam_.notebook()->machineFacts().localeId()));
  }

  bool start(framework::RunContext& context) override {
    std::string commandLine;
    for (const std::string& a : context.arguments) commandLine += (commandLine.empty() ? "" : " ") + a;
    const std::string exe = platform::RealMachineFacts().programPath();
    const std::string programDir = exe.substr(0, exe.find_last_of('/'));
    ports_ = std::make_unique<app::ProgramPorts>(seam_.ports(commandLine, programDir));
    app_ = std::make_unique<app::CQRV3App>(context.app, *ports_);
    switch (app_->InitInstance()) {
      case app::StartResult::running:
        break;
      case app::StartResult::secondInstance:
        context.app.postQuit(0);
        break;
      case app::StartResult::failed:
        context.app.postQuit(-1);
        break;
    }
    return true;
  }

  void stop() override {
    app_.reset();
    ports_.reset();
  }

  std::string version() const override { return "quorvane " + std::string(kVersion); }

  std::string usage() const override {
    return "  " + std::string(common::StartWithWindows::kAutostartFlag) +
           "  started at log-on from the Run entry: the main window stays\n"
           "                     hidden and the program lives in the tray (matched anywhere\n"
           "                     in the command line, letter case as written)\n"
           "A headless run without --machine works in a fresh machine directory that is\n"
           "removed at its end; an interactive one in quorvane/machine under $XDG_DATA_HOME\n"
           "(~/.local/share when unset).\n";
  }

 private:
  app::NotebookSeam& seam_;
  std::unique_ptr<app::ProgramPorts> ports_;
  std::unique_ptr<app::CQRV3App> app_;
};

}  // namespace

int main(int argc, char** argv) {
  // `quorvane COMMAND ...` talks to the running program (or reads the store) and ends
  // without starting the window framework.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (app::splitCommandLine(args).isCommand) return app::commandLineMain(args);
  // Before Qt starts: it looks for the runtime directory as it comes up.
  std::string warning;
  if (!platform::prepareProcess(&warning)) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "quorvane", warning.c_str());
  }
  app::NotebookSeam seam;
  QuorvaneProgram program(seam);
  return framework::Runner::main(argc, argv, program, &seam);
}
