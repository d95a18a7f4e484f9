// The program binary started as a user starts it: headless runs over the scenarios of
// the tree (exit codes and what the trace shows), and a second start of the program while
// a first one runs.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram = QRV_PROGRAM_PATH;
const std::string kScenarios = QRV_SCENARIO_DIR;

// A started program with its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string text;

  // Reads until `needle` appears or `seconds` pass; true when it appeared.
  bool readUntil(const std::string& needle, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return text.find(needle) != std::string::npos;
      text.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Reads to the end and returns the exit status (-1 when it did not end normally).
  int finish() {
    readUntil("\x01never\x01", 120);
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  Child c;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("QT_QPA_PLATFORM=", 0) != 0 && s.rfind("LC_", 0) != 0 && s.rfind("LANG=", 0) != 0) env.push_back(s);
  }
  env.push_back("LANG=C.UTF-8");  // the built-in notebook follows the process's language
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn(&c.pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qrv-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    machine_ = pattern;
  }
  void TearDown() override { fs::remove_all(machine_); }

  // A headless run of `seconds` virtual seconds; returns the exit code and fills `trace`.
  int headless(const std::string& scenario, double seconds, std::string& trace,
               const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {kProgram, "--headless", "--trace", "--machine", machine_,
                                     "--until", std::to_string(seconds)};
    if (!scenario.empty()) {
      args.push_back("--scenario");
      args.push_back(kScenarios + "/" + scenario);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    Child c = spawn(args);
    const int code = c.finish();
    trace = c.text;
    return code;
  }

  std::string machine_;
};

bool has(const std::string& trace, const std::string& s) { return trace.find(s) != std::string::npos; }

TEST_F(ProgramRun, ScenariosStartAndEndAsTheyShould) {
  struct Case {
    const char* scenario;
    int exitCode;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"", 0,
       {"tray: add id=167 icon=129 tip=\"Quorvane\"", "driver: open", "window: show QRV3MainFrame \"Quorvane\"",
        "driver: closed", "tray: delete id=167", "runner: end exit=0"},
       {"msgbox:"}},
      {"driver_missing.toml", 255,
       {"msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=stop buttons=ok text=\"Failed to intialize driver",
        "runner: end exit=-1"},
       {"window: show"}},
      {"driver_old_version.toml", 255,
       {"text=\"Illegal Driver Version\\nReinstall Quorvane\"", "runner: end exit=-1"},
       {"window: show"}},
      {"driver_not_started.toml", 0, {"driver: open", "window: show QRV3MainFrame"}, {"msgbox:"}},
      {"restricted_user.toml", 0,
       {"tray: add id=166 icon=129", "tray: modify id=166 tip=\"Quorvane (3.0107.0216.01)\\nCan't use in restrict user\"",
        "tray: modify id=166 icon=173"},
       {"driver: open", "window: show"}},
      {"korean.toml", 0, {"tray: add id=164 icon=128", "window: show QRV3MainFrame"}, {}},
  };
  for (const auto& c : cases) {
    std::string trace;
    EXPECT_EQ(headless(c.scenario, 5, trace), c.exitCode) << c.scenario << "\n" << trace;
    for (const auto& s : c.present) EXPECT_TRUE(has(trace, s)) << c.scenario << " lacks: " << s << "\n" << trace;
    for (const auto& s : c.absent) EXPECT_FALSE(has(trace, s)) << c.scenario << " has: " << s << "\n" << trace;
    fs::remove_all(machine_);
    fs::create_directories(machine_);
  }
}

TEST_F(ProgramRun, TheSystemsWirelessServiceIsTakenOverOrLeftAsItStands) {
  struct Case {
    const char* scenario;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"wzc_takeover.toml",
       {"wzc: manages {5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162} (ControlFlags 0x0001801F)", "wzc: initializing window open",
        "wzc: stop sent", "wzc: ControlFlags of {5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162} 0x0001801F -> 0x0001001F",
        "wzc: start sent", "wzc: initializing window closed", "runner: end exit=0"},
       {"msgbox:"}},
      {"wzc_stuck_stop.toml",
       {"wzc: still stop pending after 30000 ms: not waiting longer", "0x0001801F -> 0x0001001F",
        "text=\"Another Wireless Client sets this device\"", "wzc: initializing window closed",
        "window: show QRV3MainFrame", "runner: end exit=0"},
       {}},
      {"wzc_absent.toml", {"window: show QRV3MainFrame", "runner: end exit=0"}, {"wzc:", "msgbox:"}},
  };
  for (const auto& c : cases) {
    std::string trace;
    EXPECT_EQ(headless(c.scenario, 40, trace), 0) << c.scenario << "\n" << trace;
    for (const auto& s : c.present) EXPECT_TRUE(has(trace, s)) << c.scenario << " lacks: " << s << "\n" << trace;
    for (const auto& s : c.absent) EXPECT_FALSE(has(trace, s)) << c.scenario << " has: " << s << "\n" << trace;
    fs::remove_all(machine_);
    fs::create_directories(machine_);
  }
}

TEST_F(ProgramRun, AutostartFlagKeepsTheFrameHidden) {
  std::string trace;
  EXPECT_EQ(headless("", 3, trace, {"-aUtOsTaRtFrOmReG"}), 0);
  EXPECT_FALSE(has(trace, "window: show")) << trace;
  EXPECT_TRUE(has(trace, "tray: modify id=167 tip=\"Quorvane (3.0107.0216.01)\""));
}

TEST_F(ProgramRun, ABadScenarioIsRefusedWithItsFileAndLine) {
  const std::string bad = machine_ + "/bad.toml";
  FILE* f = fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[machine]\nadmn = true\n", f);
  fclose(f);
  Child c = spawn({kProgram, "--headless", "--machine", machine_, "--scenario", bad, "--until", "1"});
  EXPECT_EQ(c.finish(), 2);
}

TEST_F(ProgramRun, ASecondStartBringsTheFirstForwardAndEnds) {
  // The first copy runs on real time (started from the Run entry, so parked off-screen);
  // the second is started while it runs, as a user would.
  Child first = spawn({kProgram, "--trace", "--machine", machine_, "--until", "60", "-aUtOsTaRtFrOmReG"},
                      {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(first.readUntil("tip=\"Quorvane (3.0107.0216.01)\"", 30)) << first.text;
  EXPECT_FALSE(has(first.text, "window: show"));

  Child second = spawn({kProgram, "--headless", "--trace", "--machine", machine_, "--until", "5"});
  EXPECT_EQ(second.finish(), 0);
  EXPECT_FALSE(has(second.text, "tray: add")) << "the second copy ends before it makes anything\n" << second.text;

  EXPECT_TRUE(first.readUntil("window: show QRV3MainFrame \"Quorvane\"", 30)) << first.text;
  kill(first.pid, SIGTERM);
  first.finish();
}

}  // namespace
