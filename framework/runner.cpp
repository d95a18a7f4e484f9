#include "framework/runner.h"

#include "framework/canvas.h"
#include "framework/font_faces.h"
#include "framework/qt_desktop.h"
#include "framework/window.h"
#include "platform/real_clock.h"
#include "platform/virtual_clock.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qrv::framework {

std::string safeLabel(const std::string& label) {
  std::string out;
  for (char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += ok ? c : '_';
  }
  return out.empty() ? "shot" : out.substr(0, 64);
}

void Runner::requestScreenshot(const std::string& label) {
  if (!app_) return;
  app_->postCall([this, label] { takeScreenshots(label); });
}

void Runner::attach(Application* app) {
  app_ = app;
  driver_ = app ? std::make_unique<WindowDriver>(*app) : nullptr;
}

void Runner::requestAction(const DriveAction& action) {
  if (driver_) driver_->requestAction(action);
}

std::vector<std::string> Runner::takeScreenshots(const std::string& label) {
  std::vector<std::string> files;
  if (!app_ || options_.screenshotsDir.empty()) return files;
  QDir().mkpath(QString::fromStdString(options_.screenshotsDir));
  ++shots_;
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%03d-", shots_);
  for (Window* w : app_->topLevelWindows()) {
    if (!w->visible() || !w->widget()) continue;
    const std::string file = options_.screenshotsDir + "/" + prefix + safeLabel(label) + "-w" +
                             std::to_string(w->handle()) + ".png";
    if (w->snapshot().save(QString::fromStdString(file), "PNG")) files.push_back(file);
  }
  std::string line = "screenshot " + safeLabel(label) + ":";
  for (const auto& f : files) line += " " + f.substr(options_.screenshotsDir.size() + 1);
  app_->traceLine("runner", line);
  return files;
}

namespace {

// The stages of one run, so that main stays readable.
struct Run {
  ~Run() {
    if (quieted) qInstallMessageHandler(previousHandler);
  }
  bool quieted = false;
  QtMessageHandler previousHandler = nullptr;
  RunnerOptions options;
  std::unique_ptr<platform::Clock> clock;
  std::unique_ptr<platform::Trace> trace;
  std::unique_ptr<QApplication> qt;
  std::unique_ptr<QtDesktop> realDesktop;
  ResourceTable resources;
  DefaultAnswers defaultAnswers;
  NoMenuChoice noChoice;
};

// The offscreen platform reports every window feature it lacks; those notes say nothing
// about the program, so a headless run keeps them off standard error.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
  std::fprintf(stderr, "%s\n", text.constData());
}

// While the QApplication of an interactive run connects to the display, a platform that
// cannot start ends the run with our advice instead of Qt's abort.
QtMessageHandler displayPreviousHandler = nullptr;
void displayFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (displayPreviousHandler) displayPreviousHandler(type, context, message);
    return;
  }
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: cannot open the display%s%s\n%s: to run without a display, use --headless\n",
               program_invocation_short_name, display && *display ? " " : "", display ? display : "",
               program_invocation_short_name);
  std::fflush(stderr);
  std::_Exit(1);
}

bool hasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether an interactive run has anything to show its windows on: a platform named for
// Qt, an X display or a Wayland one.
bool displayNamed() { return hasEnv("QT_QPA_PLATFORM") || hasEnv("DISPLAY") || hasEnv("WAYLAND_DISPLAY"); }

// Makes the screenshots directory (and its parents) when it is missing.
bool makeScreenshotsDir(const std::string& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && std::filesystem::is_directory(dir, ec)) return true;
  *error = "cannot make the screenshots directory " + dir + ": " + (ec ? ec.message() : "not a directory");
  return false;
}

// The run's length after the timeline's start: --until, or for a headless run without it
// the timeline's length plus kAfterTimelineMs; none for an interactive run without it.
std::optional<uint64_t> runLengthMs(const RunnerOptions& o, const ScenarioSeam* seam) {
  if (o.untilSeconds) return static_cast<uint64_t>(std::llround(*o.untilSeconds * 1000.0));
  if (!o.headless) return std::nullopt;
  // As long as the longest --until at most, so that no sum of times can overflow.
  constexpr uint64_t kLongestMs = 1'000'000'000'000;
  return std::min(seam ? seam->timelineLengthMs() : 0, kLongestMs) + Runner::kAfterTimelineMs;
}

std::string baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void setUpTrace(Run& run) {
  // Only the last lines are kept (a scenario's seam may read them back at its end): a
  // program left running for weeks does not grow with its trace. --trace prints them all.
  run.trace = std::make_unique<platform::Trace>(*run.clock, Runner::kKeptTraceLines);
  if (!run.options.trace) return;
  run.trace->setSink([](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

}  // namespace

std::string Runner::help(const std::string& programName, const RunnerProgram& program) {
  std::string text = "Usage: " + programName + " [OPTION]... [PROGRAM ARGUMENT]...\n"
                     "Runs the program on the display, or headless on virtual time, against a\n"
                     "simulated notebook.\n\nOptions:\n" + runnerOptionsUsage();
  const std::string own = program.usage();
  if (!own.empty()) text += "\nProgram arguments (those not beginning with \"--\", -h aside):\n" + own;
  text += "\nExit status: the program's own; 1 when it could not start; 2 for a bad option\n"
          "or a scenario that did not load.\n";
  return text;
}

int Runner::main(int argc, char** argv, RunnerProgram& program, ScenarioSeam* seam) {
  Run run;
  std::string error;
  const std::string name = baseName(argc > 0 ? argv[0] : "quorvane");
  if (!takeRunnerOptions(argc, argv, &run.options, &error)) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", name.c_str(), error.c_str(),
                 name.c_str());
    return 2;
  }
  const RunnerOptions& o = run.options;
  if (o.help || o.version) {
    const std::string text = o.help ? help(name, program) : program.version() + "\n";
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!o.headless && !QCoreApplication::instance() && !displayNamed()) {
    std::fprintf(stderr, "%s: no display to show the windows on (DISPLAY is not set)\n"
                 "%s: to run without a display, use --headless\n", name.c_str(), name.c_str());
    return 1;
  }
  if (!o.screenshotsDir.empty() && !makeScreenshotsDir(o.screenshotsDir, &error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return 2;
  }
  if (o.headless) {
    // Before the QApplication exists, or Qt looks for a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    run.previousHandler = qInstallMessageHandler(quietOffscreenNotes);
    run.quieted = true;
    run.clock = std::make_unique<platform::VirtualClock>(platform::VirtualClock::Options{0x10000, true, "ui"});
  } else {
    run.clock = std::make_unique<platform::RealClock>();
  }
  setUpTrace(run);
  // A test that runs the runner in-process has its QApplication already.
  if (!QCoreApplication::instance()) {
    if (!o.headless) displayPreviousHandler = qInstallMessageHandler(displayFailure);
    run.qt = std::make_unique<QApplication>(argc, argv);
    if (!o.headless) qInstallMessageHandler(displayPreviousHandler);
  }
  run.trace->add("runner", std::string("start ") + (o.headless ? "headless" : "interactive") +
                               (o.scenario.empty() ? "" : " scenario=" + o.scenario));

  if (seam && !seam->load(o, *run.clock, *run.trace, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 2;
  }
  if (!program.loadResources(run.resources, &error)) {
    std::fprintf(stderr, "%s: resources: %s\n", argv[0], error.c_str());
    return 1;
  }
  const uint16_t language = program.language();
  if (language == 1042 && run.qt) {
    // Message boxes, menus and tips of a Korean run use the Hangul face throughout.
    QApplication::setFont(makeFont(FontChoice{FontFaces::koreanFace(), 12, 400, false}));
  }
  run.realDesktop = std::make_unique<QtDesktop>();
  platform::Desktop* desktop = seam && seam->desktop() ? seam->desktop() : run.realDesktop.get();

  ApplicationOptions ao;
  ao.clock = run.clock.get();
  ao.trace = run.trace.get();
  ao.desktop = desktop;
  ao.resources = &run.resources;
  ao.language = language;
  ao.loop = o.headless ? LoopKind::Clock : LoopKind::Qt;
  ao.useSystemTray = !o.headless;
  Application app(ao);
  if (o.headless) {
    MessageBoxAnswers* answers = seam ? seam->answers() : nullptr;
    app.messageBoxes().setAnswers(answers ? answers : &run.defaultAnswers);
    MenuChooser* chooser = seam ? seam->menuChooser() : nullptr;
    app.menus().setChooser(chooser ? chooser : &run.noChoice);
  }
  Runner runner(o);
  runner.attach(&app);
  const std::vector<std::string> arguments(argv, argv + argc);
  RunContext context{o, arguments, *run.clock, *run.trace, app, runner, runner};

  if (!program.start(context)) {
    std::fprintf(stderr, "%s: the program did not start\n", argv[0]);
    return 1;
  }
  // The windows exist: the timeline's times and --until both count from this moment,
  // however long start-up took.
  const uint64_t start = run.clock->monotonicMs();
  run.trace->add("runner", "timeline start");
  if (seam) seam->start(context);

  int code = 0;
  const std::optional<uint64_t> lengthMs = runLengthMs(o, seam);
  if (o.headless) {
    const uint64_t now = run.clock->monotonicMs();
    if (start + *lengthMs > now) app.runFor(start + *lengthMs - now);
    code = app.exitCode();
  } else {
    if (lengthMs) QTimer::singleShot(static_cast<int>(std::min<uint64_t>(*lengthMs, 0x7FFFFFFF)), [&app] { app.postQuit(0); });
    code = app.run();
  }
  // A run that asked for pictures and met no screenshot step gets one of how it ended.
  if (!o.screenshotsDir.empty() && runner.screenshotsTaken() == 0) runner.takeScreenshots("end");
  if (seam) seam->stop();
  program.stop();
  if (seam) seam->release();
  run.trace->add("runner", "end exit=" + std::to_string(code));
  return code;
}

}  // namespace qrv::framework
