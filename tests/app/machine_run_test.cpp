// The program binary and the places it keeps things: the machine directory named with
// --machine, the runtime directory, and the single-instance socket in it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The headers need not declare this POSIX variable, so it is declared here; start() walks it up to
// its null end.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram = QRV_PROGRAM_PATH;

// A started program with its standard output and error on one pipe.
struct Started {
  pid_t pid = -1;
  int out = -1;
  // Everything read so far. It is never cleared, so a search also finds output that an earlier
  // call took in.
  std::string text;

  bool readUntil(const std::string& needle, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text.find(needle) == std::string::npos) {
      // The time left is worked out again on each turn, so output arriving in small pieces cannot
      // stretch the limit.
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
  // Waits for text the program is not expected to print, which drains the pipe until it closes or
  // 120 seconds pass. Draining comes before waitpid because a program blocked on a full pipe would
  // never exit. Gives the exit code, or -1 after death by a signal.
  int finish() {
    readUntil("\x01never\x01", 120);
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Starts the program with the test's environment less the runtime directory, the
// temporary directory and Qt's platform, plus `env`.
Started start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  Started r;
  int fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of this and later programs; the copies dup2
  // makes on 1 and 2 stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const bool dropped = s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("TMPDIR=", 0) == 0 ||
                         s.rfind("QT_QPA_PLATFORM=", 0) == 0;
    // Old values are left out rather than overridden, since a name listed twice could still be
    // read with its first value.
    if (!dropped) vars.push_back(s);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> argv{const_cast<char*>(kProgram.c_str())}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers reach into `vars`, so it must be complete before this loop and unchanged until
  // the spawn.
  for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  if (posix_spawn(&r.pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) r.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While this write end stayed open, reading could not reach the end of the output and finish()
  // would use up its whole limit.
  close(fds[1]);
  r.out = fds[0];
  return r;
}

// Keeps the special bits as well, so a sticky directory gives 01777; a path that cannot be read
// gives 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool has(const std::string& text, const std::string& s) { return text.find(s) != std::string::npos; }

class MachineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/qrv-places-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    tmp_ = base_ + "/tmp";
    fs::create_directory(tmp_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // A headless run of one virtual second in `machine`.
  Started headless(const std::string& machine, const std::vector<std::string>& env) {
    return start({"--headless", "--trace", "--machine", machine, "--until", "1"}, env);
  }

  std::string base_;
  std::string tmp_;  // the runs' temporary directory
};

TEST_F(MachineRun, OnlyAMachineDirectoryTheProgramMadeIsNarrowed) {
  struct Case {
    const char* what;
    bool exists;
    mode_t mode;
    bool someoneElses;
    int exitCode;
    mode_t after;
  };
  const Case cases[] = {
      {"absent", false, 0, false, 0, 0700},
      {"ours, readable by all", true, 0755, false, 0, 0755},
      {"ours, writable by everyone", true, 0777, false, 2, 0777},
      {"someone else's, like /tmp", true, 01777, true, 2, 01777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.someoneElses && ::geteuid() != 0) continue;  // only root can give a directory away
    const std::string machine = base_ + "/machine";
    // All cases share one path, and mkdir would fail on what the previous case left.
    fs::remove_all(machine);
    if (c.exists) {
      ASSERT_EQ(::mkdir(machine.c_str(), 0700), 0);
      // mkdir's mode is cut by the umask: with 022, 0777 would become 0755 and the case would test
      // the wrong thing. chmod sets it exactly.
      ASSERT_EQ(::chmod(machine.c_str(), c.mode), 0);
      if (c.someoneElses) {
        ASSERT_EQ(::chown(machine.c_str(), 65534, 65534), 0);
      }
    }
    Started r = headless(machine, {"TMPDIR=" + tmp_});
    EXPECT_EQ(r.finish(), c.exitCode) << r.text;
    EXPECT_EQ(modeOf(machine), c.after);
    if (c.exitCode == 2) {
      EXPECT_TRUE(has(r.text, "the machine directory " + machine + " can be written by other users")) << r.text;
    }
  }
}

TEST_F(MachineRun, WithoutARuntimeDirectoryTheRunMakesItsOwnQuietly) {
  Started r = headless(base_ + "/machine", {"TMPDIR=" + tmp_});
  EXPECT_EQ(r.finish(), 0) << r.text;
  EXPECT_FALSE(has(r.text, "XDG_RUNTIME_DIR")) << r.text;
  const std::string runtime = tmp_ + "/quorvane-runtime-" + std::to_string(::geteuid());
  EXPECT_EQ(modeOf(runtime), 0700u);
}

TEST_F(MachineRun, ASecondStartReachesTheFirstWhateverTheMachineDirectoryIsCalled) {
  std::string deep = base_ + "/machines";
  // Each turn adds 39 characters, 156 in all, so the path passes the 108 bytes Linux allows a
  // socket address.
  for (int i = 0; i < 4; ++i) deep += "/a-machine-directory-with-a-long-name-" + std::to_string(i);
  ASSERT_GT(deep.size(), 108u);
  const std::string session = base_ + "/session";
  ASSERT_EQ(::mkdir(session.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"no runtime directory", {"TMPDIR=" + tmp_}},
      {"the session's runtime directory", {"XDG_RUNTIME_DIR=" + session}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first copy runs on real time, started from the Started entry (so parked).
    std::vector<std::string> firstEnv = c.env;
    firstEnv.push_back("QT_QPA_PLATFORM=offscreen");
    Started first = start({"--trace", "--machine", deep, "--until", "60", "-aUtOsTaRtFrOmReG"}, firstEnv);
    // The second copy may start only once the first is up, which its tray tip shows.
    ASSERT_TRUE(first.readUntil("tip=\"Quorvane (3.0107.0216.01)\"", 30)) << first.text;
    EXPECT_FALSE(has(first.text, "no single-instance socket")) << first.text;

    Started second = headless(deep, c.env);
    EXPECT_EQ(second.finish(), 0) << second.text;
    EXPECT_FALSE(has(second.text, "tray: add")) << second.text;
    EXPECT_TRUE(first.readUntil("window: show QRV3MainFrame \"Quorvane\"", 30)) << first.text;
    // Ends the first copy before its 60 seconds are over, so the next case starts with none
    // running. The exit code is ignored.
    kill(first.pid, SIGTERM);
    first.finish();
  }
}

}  // namespace
