#pragma once
// The runner: starts the program in one of its two modes and runs it to its end.
//   - interactive: the real display, Qt's loop on real time;
//   - headless (--headless): Qt's offscreen platform, our loop on virtual time, message
//     boxes answered by the scenario's next answer or their default button.
// It takes its options off the command line first (runner_options.h), answers --help and
// --version, prints the trace with --trace, writes screenshots on request with
// --screenshots, and hands the scenario to a ScenarioSeam, where the simulated notebook
// is wired in by the program. The timeline and --until count from one moment: when the
// program's windows exist (traced "runner: timeline start").

#include "framework/application.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "framework/runner_options.h"
#include "framework/window_driver.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qrv::framework {

/// Asks for pictures of the top-level windows (a timeline's screenshot step).
class ScreenshotRequests {
 public:
  virtual ~ScreenshotRequests() = default;
  /// Any thread; the pictures are taken on the user-interface thread before it next waits.
  virtual void requestScreenshot(const std::string& label) = 0;
};

/// What the program and the seam get once the run is set up. Valid for the run.
struct RunContext {
  const RunnerOptions& options;
  /// The command line after the runner's options were taken off (argv[0] first).
  const std::vector<std::string>& arguments;
  platform::Clock& clock;
  platform::Trace& trace;
  Application& app;
  ScreenshotRequests& screenshots;
  /// Does what a user does to the windows (a timeline's window actions); any thread.
  WindowActions& actions;
};

/// Where the scenario (the simulated notebook) meets the run. The program supplies it.
class ScenarioSeam {
 public:
  virtual ~ScenarioSeam() = default;
  /// Loads what the options name (--scenario, --machine) before the windows exist.
  /// False ends the run with exit code 2 and `error` on standard error.
  virtual bool load(const RunnerOptions& options, platform::Clock& clock, platform::Trace& trace,
                    std::string* error) = 0;
  /// The desktop the windows see; null: the real screen.
  virtual platform::Desktop* desktop() { return nullptr; }
  /// Scripted message-box answers; null: default buttons in a headless run.
  virtual MessageBoxAnswers* answers() { return nullptr; }
  /// Scripted pop-up menu choices; null: none chosen in a headless run.
  virtual MenuChooser* menuChooser() { return nullptr; }
  /// The program's windows exist: start the timeline (its times count from now).
  virtual void start(RunContext& context) = 0;
  /// The time of the timeline's last entry after its start, 0 when it has none. A
  /// headless run without --until ends 60 virtual seconds after it.
  virtual uint64_t timelineLengthMs() const { return 0; }
  /// The run is over: stop the timeline (the windows still exist).
  virtual void stop() = 0;
  /// The program has stopped and its windows are gone: let go of what the run used.
  virtual void release() {}
};

/// The program the runner runs.
class RunnerProgram {
 public:
  virtual ~RunnerProgram() = default;
  /// Fills the resource table; false ends the run with exit code 1.
  virtual bool loadResources(ResourceTable& table, std::string* error) = 0;
  /// The interface language (1042 Korean, else English).
  virtual uint16_t language() = 0;
  /// Creates the program's windows and starts its work; false ends the run (exit code 1).
  virtual bool start(RunContext& context) = 0;
  /// Ends the program's work and destroys its windows.
  virtual void stop() = 0;
  /// The program's name and version for --version, one line ("quorvane 1.0").
  virtual std::string version() const = 0;
  /// The lines of --help that describe the program's own arguments (those the runner
  /// leaves to it), each ending in '\n'; empty when it takes none.
  virtual std::string usage() const { return ""; }
};

class Runner final : public ScreenshotRequests, public WindowActions {
 public:
  /// The whole run: takes the runner's options off argv, sets Qt's platform, makes the
  /// clock, the trace, the QApplication and the Application, runs `program` (with
  /// `seam`, which may be null) to its end and returns the exit code.
  static int main(int argc, char** argv, RunnerProgram& program, ScenarioSeam* seam);

  /// The whole of --help: the usage line, the runner's options and the program's own.
  static std::string help(const std::string& programName, const RunnerProgram& program);

  /// How long a headless run without --until lasts once the timeline has run out.
  static constexpr uint64_t kAfterTimelineMs = 60000;
  /// How many of the run's latest trace lines stay in memory (a day of heavy churn
  /// traces about 12 500; a quiet day about 1 500).
  static constexpr size_t kKeptTraceLines = 20000;

  explicit Runner(const RunnerOptions& options) : options_(options) {}
  void requestScreenshot(const std::string& label) override;
  /// Queues a window action for the user-interface thread (WindowDriver).
  void requestAction(const DriveAction& action) override;
  /// Writes a picture of every visible top-level window to the screenshots directory now
  /// (user-interface thread) and traces it; returns the files written.
  std::vector<std::string> takeScreenshots(const std::string& label);
  /// The Application of the run (set by main).
  void attach(Application* app);
  /// How many screenshot requests were served so far.
  int screenshotsTaken() const { return shots_; }

 private:
  const RunnerOptions& options_;
  Application* app_ = nullptr;
  std::unique_ptr<WindowDriver> driver_;
  int shots_ = 0;
};

/// Answers nothing, so every box takes its default button (a headless run without a scenario).
class DefaultAnswers final : public MessageBoxAnswers {
 public:
  std::optional<ScriptedAnswer> next(const MessageBoxRequest&) override { return std::nullopt; }
};

/// Chooses nothing from pop-up menus (a headless run without a scenario).
class NoMenuChoice final : public MenuChooser {
 public:
  int choose(const Menu&) override { return 0; }
};

/// A screenshot label with every character but letters, digits, '-' and '_' replaced by '_'.
std::string safeLabel(const std::string& label);

}  // namespace qrv::framework
