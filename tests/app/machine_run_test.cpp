// The program binary and the places it keeps things: the machine directory named with
// --machine, the runtime directory, and the single-instance socket in it.

#include "program_child.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qrv::app::testing::Child;
using qrv::app::testing::kProgram;
using qrv::app::testing::spawn;
using qrv::app::testing::SpawnOptions;


// Starts the program with the test's environment less the runtime directory and the
// temporary directory, plus `env`; standard error joins standard output.
Child start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> all{kProgram};
  all.insert(all.end(), args.begin(), args.end());
  return spawn(all, SpawnOptions{env, {"XDG_RUNTIME_DIR=", "TMPDIR="}, true});
}

// The mask drops the file type but keeps the sticky bit, so 01777 compares whole. A path that
// cannot be read gives 0, so comparing with a nonzero mode also proves that the path exists.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool has(const std::string& text, const std::string& s) { return text.find(s) != std::string::npos; }

// Everything a test creates lies under one fresh directory, so tests cannot meet each other's
// leftovers and TearDown clears up with a single removal.
class MachineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/qrv-places-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    tmp_ = base_ + "/tmp";
    fs::create_directory(tmp_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // A headless run of one virtual second in `machine`.
  Child headless(const std::string& machine, const std::vector<std::string>& env) {
    return start({"--headless", "--trace", "--machine", machine, "--until", "1"}, env);
  }

  std::string base_;
  std::string tmp_;  // the runs' temporary directory
};

// Exit code 2 stands for a refused directory. A refused or already existing directory must keep
// its mode: 0755 stays 0755, and only the absent one comes out as 0700.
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
    // All cases share one path; without this the directory of the case before would still be there
    // with its mode and owner.
    fs::remove_all(machine);
    if (c.exists) {
      ASSERT_EQ(::mkdir(machine.c_str(), 0700), 0);
      // mkdir's mode is cut by the umask (0777 under 022 becomes 0755), so the exact bits are set
      // separately.
      ASSERT_EQ(::chmod(machine.c_str(), c.mode), 0);
      if (c.someoneElses) {
        ASSERT_EQ(::chown(machine.c_str(), 65534, 65534), 0);
      }
    }
    Child r = headless(machine, {"TMPDIR=" + tmp_});
    EXPECT_EQ(r.finish(), c.exitCode) << r.text;
    EXPECT_EQ(modeOf(machine), c.after);
    if (c.exitCode == 2) {
      EXPECT_TRUE(has(r.text, "the machine directory " + machine + " can be written by other users")) << r.text;
    }
  }
}

TEST_F(MachineRun, WithoutARuntimeDirectoryTheRunMakesItsOwnQuietly) {
  Child r = headless(base_ + "/machine", {"TMPDIR=" + tmp_});
  EXPECT_EQ(r.finish(), 0) << r.text;
  EXPECT_FALSE(has(r.text, "XDG_RUNTIME_DIR")) << r.text;
  // The name ends in the effective user id, so user 1000 gets quorvane-runtime-1000.
  const std::string runtime = tmp_ + "/quorvane-runtime-" + std::to_string(::geteuid());
  EXPECT_EQ(modeOf(runtime), 0700u);
}

TEST_F(MachineRun, ASecondStartReachesTheFirstWhateverTheMachineDirectoryIsCalled) {
  std::string deep = base_ + "/machines";
  for (int i = 0; i < 4; ++i) deep += "/a-machine-directory-with-a-long-name-" + std::to_string(i);
  // A Unix socket address on Linux has room for 108 bytes of path. The loop alone adds 4 times 39,
  // or 156, so a socket inside this directory could not be bound.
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
    // This copy runs without --headless, and Qt's offscreen platform spares it a display.
    firstEnv.push_back("QT_QPA_PLATFORM=offscreen");
    Child first = start({"--trace", "--machine", deep, "--until", "60", "-aUtOsTaRtFrOmReG"}, firstEnv);
    // The second copy may start only once the first is up, or there would be no running instance
    // to reach.
    ASSERT_TRUE(first.readUntil("tip=\"Quorvane (3.0107.0216.01)\"", 30)) << first.text;
    EXPECT_FALSE(has(first.text, "no single-instance socket")) << first.text;

    // It gets the same environment as the first, since the runtime directory where the two meet
    // depends on it.
    Child second = headless(deep, c.env);
    EXPECT_EQ(second.finish(), 0) << second.text;
    EXPECT_FALSE(has(second.text, "tray: add")) << second.text;
    // The second copy ended without a tray icon of its own, and the first now shows its window:
    // together they show that the start was passed on.
    EXPECT_TRUE(first.readUntil("window: show QRV3MainFrame \"Quorvane\"", 30)) << first.text;
    // The first copy would otherwise run on towards its 60 second limit and still be there when
    // the next case starts on the same machine directory.
    kill(first.pid, SIGTERM);
    first.finish();
  }
}

}  // namespace
