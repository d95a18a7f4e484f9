// The headless runner in-process: options taken off, the program started, a scripted
// message box answered and traced, a screenshot taken on request, the run ended at its
// virtual time.

#include "framework_fixture.h"

#include "framework/frame_window.h"
#include "framework/message_box.h"
#include "framework/runner.h"
#include "platform/thread.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace qrv::framework::testing {
namespace {

// A program with a frame that asks a question two seconds after it starts.
class QuestionProgram : public RunnerProgram {
 public:
  // Filled when start runs, so an empty list afterwards means the program was never started.
  std::vector<std::string> arguments;
  int answer = 0;

  bool loadResources(ResourceTable& table, std::string* error) override { return loadDemoResources(table, error); }
  uint16_t language() override { return 1033; }
  std::string version() const override { return "question 1.0"; }
  // The question is asked from a timer handler, so start returns before any box opens. The handler
  // keeps a reference to the context, which therefore has to live as long as the frame can receive
  // timer messages.
  bool start(RunContext& context) override {
    arguments = context.arguments;
    frame_ = std::make_unique<FrameWindow>(context.app);
    CreateParams p;
    p.className = "DemoFrame";
    p.title = "Quorvane";
    // The rectangle holds left, top, right and bottom, so the frame is 300 by 200, the size the
    // screenshot is checked against.
    p.rect = Rect{100, 100, 400, 300};
    p.style = kWsVisible;
    frame_->createFrame(p);
    frame_->setHandler(kWmTimer, [this, &context](WParam, LParam) {
      // The timer is stopped before the box opens, because timers keep firing while a box is up
      // and a further tick would ask the question again.
      frame_->killTimer(1);
      answer = context.app.messageBoxes().show(frame_->handle(), "Apply the profile?", "Quorvane (3.0107.0216.01)",
                                               kMbYesNo | kMbIconQuestion);
      return LResult{0};
    });
    return frame_->setTimer(1, 2000);
  }
  void stop() override {
    // Noting whether the frame still exists shows that the runner calls stop while the windows are
    // alive; the frame is destroyed only after that.
    if (order) order->push_back(frame_ && frame_->exists() ? "program stop" : "program stop without frame");
    frame_.reset();
  }
  // Borrowed from the test and null when the order of the calls is not checked.
  std::vector<std::string>* order = nullptr;

 private:
  std::unique_ptr<FrameWindow> frame_;
};

// A seam with a timeline thread: a screenshot at one second; answers "No" after 500 ms.
class ScriptSeam : public ScenarioSeam, public MessageBoxAnswers {
 public:
  std::string scenario;
  std::vector<std::string> lines;
  std::vector<std::string> asked;

  // Keeps pointers to the runner's clock and trace for start and stop, so load has to come before
  // both, and both objects have to outlive the seam's stop.
  bool load(const RunnerOptions& options, platform::Clock& clock, platform::Trace& trace, std::string*) override {
    scenario = options.scenario;
    clock_ = &clock;
    trace_ = &trace;
    return true;
  }
  MessageBoxAnswers* answers() override { return this; }
  // The delay counts from the moment the box opens: asked at 2000 ms and answered 500 ms later, it
  // is traced at 2.500.
  std::optional<ScriptedAnswer> next(const MessageBoxRequest& box) override {
    asked.push_back(box.text);
    return ScriptedAnswer{kIdNo, 500};
  }
  // The thread sleeps on the runner's clock, so the wait is in virtual time. It asks for the
  // screenshot through the request object rather than touching a window from its own thread.
  void start(RunContext& context) override {
    ScreenshotRequests* shots = &context.screenshots;
    timeline_ = platform::Thread::start(*clock_, "timeline", [this, shots] {
      clock_->sleep(1000);
      shots->requestScreenshot("one second");
    });
  }
  void stop() override {
    // Joining first ensures that the timeline thread no longer uses the clock or the screenshot
    // requests. The trace is then copied, so the test can read the lines after the runner has
    // returned.
    timeline_->join();
    lines = trace_->lines();
    order.push_back("seam stop");
  }
  void release() override { order.push_back("seam release"); }
  std::vector<std::string> order;

 private:
  platform::Clock* clock_ = nullptr;
  platform::Trace* trace_ = nullptr;
  std::shared_ptr<platform::Thread> timeline_;
};

TEST(RunnerTest, HeadlessRunAnswersAMessageBoxFromTheScriptAndTracesIt) {
  qtApp();
  QTemporaryDir shots;
  ASSERT_TRUE(shots.isValid());
  std::vector<std::string> args = {"quorvane", "--headless", "--scenario", "office.toml", "--until", "5",
                                   "--screenshots", shots.path().toStdString(), "-aUtOsTaRtFrOmReG"};
  std::vector<char*> argv;
  // The pointers refer to the strings' own buffers, so args must not change from here on. The
  // closing null matches what a real main receives.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  QuestionProgram program;
  ScriptSeam seam;
  // Seam and program write to the same list, which gives one sequence across both objects.
  program.order = &seam.order;
  EXPECT_EQ(Runner::main(static_cast<int>(args.size()), argv.data(), program, &seam), 0);
  // The seam stops while the program is still there, the program then stops with its frame alive,
  // and the seam is released last.
  EXPECT_EQ(seam.order, (std::vector<std::string>{"seam stop", "program stop", "seam release"}));
  EXPECT_EQ(program.arguments, (std::vector<std::string>{"quorvane", "-aUtOsTaRtFrOmReG"}));
  EXPECT_EQ(seam.scenario, "office.toml");
  EXPECT_EQ(program.answer, kIdNo);
  EXPECT_EQ(seam.asked, (std::vector<std::string>{"Apply the profile?"}));
  const std::vector<std::string> expected = {
      "       0.000 runner: start headless scenario=office.toml",
      "       0.000 window: show DemoFrame \"Quorvane\"",
      "       0.000 runner: timeline start",
      "       1.000 runner: screenshot one_second: 001-one_second-w" + std::to_string(0x10) + ".png",
      "       2.500 msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=question buttons=yesno "
      "text=\"Apply the profile?\" answer=No",
  };
  ASSERT_GE(seam.lines.size(), expected.size());
  // Further lines may follow, so only the first five, the whole of the expected list, are
  // compared. A line added to that list needs the 5 changed as well.
  EXPECT_EQ(std::vector<std::string>(seam.lines.begin(), seam.lines.begin() + 5), expected);
  const QImage picture(shots.path() + "/001-one_second-w16.png");
  EXPECT_EQ(picture.size(), QSize(300, 200));
}

// With no seam there is nobody to script an answer. The box opened at two seconds closes without
// waiting, so the answer is in place before the run ends at three.
TEST(RunnerTest, WithoutAScenarioBoxesTakeTheirDefaultAndTheRunEndsAtItsTime) {
  qtApp();
  std::vector<std::string> args = {"quorvane", "--headless", "--until=3"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  QuestionProgram program;
  EXPECT_EQ(Runner::main(static_cast<int>(args.size()), argv.data(), program, nullptr), 0);
  EXPECT_EQ(program.answer, kIdYes);  // the default button, at once
}

// The options are read before the program is touched: the exit status is 2 and the argument list
// stays empty because start was not called.
TEST(RunnerTest, ABadOptionEndsTheRunBeforeAnythingStarts) {
  qtApp();
  std::vector<std::string> args = {"quorvane", "--until", "later"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  QuestionProgram program;
  EXPECT_EQ(Runner::main(static_cast<int>(args.size()), argv.data(), program, nullptr), 2);
  EXPECT_TRUE(program.arguments.empty());
}

// A program whose start-up waits three seconds (as one waits for a system service)
// before its window exists.
class SlowStartProgram : public RunnerProgram {
 public:
  bool loadResources(ResourceTable& table, std::string* error) override { return loadDemoResources(table, error); }
  uint16_t language() override { return 1033; }
  std::string version() const override { return "slow 1.0"; }
  bool start(RunContext& context) override {
    // Moves the virtual clock to 3000 before the frame is made, which separates the start of the
    // run from the moment the windows exist.
    context.clock.sleep(3000);
    frame_ = std::make_unique<FrameWindow>(context.app);
    CreateParams p;
    p.className = "SlowFrame";
    p.rect = Rect{0, 0, 200, 100};
    p.style = kWsVisible;
    return frame_->createFrame(p);
  }
  void stop() override { frame_.reset(); }

 private:
  std::unique_ptr<FrameWindow> frame_;
};

// A seam whose timeline lasts `lengthMs`; it notes when it was started and stopped.
class TimedSeam : public ScenarioSeam {
 public:
  explicit TimedSeam(uint64_t lengthMs) : lengthMs_(lengthMs) {}
  bool load(const RunnerOptions&, platform::Clock& clock, platform::Trace& trace, std::string*) override {
    clock_ = &clock;
    trace_ = &trace;
    return true;
  }
  void start(RunContext&) override { startedAt = clock_->monotonicMs(); }
  // The runner adds this length when no --until is given, to find the end of a headless run.
  uint64_t timelineLengthMs() const override { return lengthMs_; }
  void stop() override {
    stoppedAt = clock_->monotonicMs();
    for (const std::string& l : trace_->lines()) {
      // Window lines and other channels are left out, so the comparison depends on the runner's
      // own lines alone.
      if (l.find(" runner: ") != std::string::npos) lines.push_back(l);
    }
  }
  uint64_t startedAt = 0;
  uint64_t stoppedAt = 0;
  std::vector<std::string> lines;

 private:
  uint64_t lengthMs_;
  platform::Clock* clock_ = nullptr;
  platform::Trace* trace_ = nullptr;
};

// Start-up takes 3000 ms, so --until 2 ends the run at 5000 and not at 2000. Without it the end is
// 3000 + 2500 + 60000 = 65500.
TEST(RunnerTest, TheTimelineAndTheRunLengthCountFromWhenTheWindowsExist) {
  qtApp();
  struct Case {
    std::vector<std::string> args;
    uint64_t stoppedAt;
  } cases[] = {
      {{"quorvane", "--headless", "--until", "2"}, 5000},
      // Without --until a headless run ends a minute after the timeline's last entry.
      {{"quorvane", "--headless"}, 3000 + 2500 + 60000},
  };
  for (Case& c : cases) {
    std::vector<char*> argv;
    for (auto& a : c.args) argv.push_back(a.data());
    argv.push_back(nullptr);
    SlowStartProgram program;
    TimedSeam seam(2500);
    EXPECT_EQ(Runner::main(static_cast<int>(c.args.size()), argv.data(), program, &seam), 0);
    // The number of arguments, 4 or 2, tells the two cases apart in a failure message.
    EXPECT_EQ(seam.startedAt, 3000u) << c.args.size();
    EXPECT_EQ(seam.stoppedAt, c.stoppedAt) << c.args.size();
    EXPECT_EQ(seam.lines,
              (std::vector<std::string>{"       0.000 runner: start headless", "       3.000 runner: timeline start"}));
  }
}

TEST(RunnerTest, ScreenshotsWithoutAStepGiveOnePictureOfTheEndInADirectoryMadeForThem) {
  qtApp();
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  // Neither shots nor today exists below the temporary directory, so the runner has to create both
  // levels.
  const std::string dir = scratch.path().toStdString() + "/shots/today";
  std::vector<std::string> args = {"quorvane", "--headless", "--until", "1", "--screenshots", dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  SlowStartProgram program;
  EXPECT_EQ(Runner::main(static_cast<int>(args.size()), argv.data(), program, nullptr), 0);
  const QStringList files = QDir(QString::fromStdString(dir)).entryList(QDir::Files);
  EXPECT_EQ(files, QStringList{"001-end-w16.png"});
  EXPECT_EQ(QImage(QString::fromStdString(dir) + "/001-end-w16.png").size(), QSize(200, 100));
}

TEST(RunnerTest, ScreenshotLabelsCannotLeaveTheDirectory) {
  // Each dot, slash and space becomes one underscore, so the six characters of "../../" give six
  // underscores. Letters, digits, the dash and the underscore stay, and an empty label gets a name
  // of its own so that the file name is not left without one.
  EXPECT_EQ(safeLabel("../../etc/passwd"), "______etc_passwd");
  EXPECT_EQ(safeLabel(""), "shot");
  EXPECT_EQ(safeLabel("main page-2_a"), "main_page-2_a");
}

}  // namespace
}  // namespace qrv::framework::testing
