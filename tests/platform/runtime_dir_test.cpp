// The process's runtime directory when the session gives none, and SIGPIPE.

#include "platform/process_start.h"
#include "platform/runtime_dir.h"
#include "tests/platform/runtime_env.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>

namespace qrv::platform {
namespace {

using testing::RuntimeEnv;
using testing::TempMachineDir;

// Uses lstat, so a symbolic link is described as itself and not as its target; the refusal cases
// below depend on that. If the call fails, the test is marked failed but runs on with a zeroed
// struct.
struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(RuntimeDirectory, WithoutOneAPrivateDirectoryOfTheUserIsMadeOnceAndShared) {
  TempMachineDir tmp;
  RuntimeEnv env("");
  const std::string expected = RuntimeDirectory::privatePath(tmp.path());
  // Fixes the umask so that the mode check means something: under 022 a directory made with 0777
  // comes out as 0755 and fails it, while an inherited 077 would turn the same call into 0700 and
  // hide the mistake.
  const mode_t oldMask = ::umask(022);
  std::string why;
  EXPECT_TRUE(RuntimeDirectory::ensure(tmp.path(), &why)) << why;
  ::umask(oldMask);
  EXPECT_EQ(RuntimeDirectory::current(), expected);
  struct stat st = statOf(expected);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  // A later start of the same user, with no runtime directory either, takes the same one.
  RuntimeEnv again("");
  // The second RuntimeEnv is destroyed before the first, so the variable goes back through the
  // value it held here to the one from before the test.
  ASSERT_TRUE(RuntimeDirectory::ensure(tmp.path(), &why)) << why;
  EXPECT_EQ(RuntimeDirectory::current(), expected);
}

TEST(RuntimeDirectory, ASessionsOwnDirectoryIsLeftAlone) {
  TempMachineDir tmp, session;
  RuntimeEnv env(session.path());
  ASSERT_TRUE(RuntimeDirectory::ensure(tmp.path(), nullptr));
  EXPECT_EQ(RuntimeDirectory::current(), session.path());
  EXPECT_NE(::access(RuntimeDirectory::privatePath(tmp.path()).c_str(), F_OK), 0) << "nothing made";
}

TEST(RuntimeDirectory, OurOwnDirectoryWithLooseModesIsNarrowed) {
  TempMachineDir tmp;
  RuntimeEnv env("");
  const std::string path = RuntimeDirectory::privatePath(tmp.path());
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // The umask cuts the mode given to mkdir but not the one given to chmod, so only this call makes
  // 0777 certain.
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  ASSERT_TRUE(RuntimeDirectory::ensure(tmp.path(), nullptr));
  EXPECT_EQ(statOf(path).st_mode & 0777, 0700u);
  EXPECT_EQ(RuntimeDirectory::current(), path);
}

TEST(RuntimeDirectory, AnythingElseInItsPlaceIsRefusedAndKept) {
  struct Case {
    const char* what;
    // Puts the obstacle at `path` and returns whether that worked; `elsewhere` is an existing
    // directory that only the link case uses, as its target.
    std::function<bool(const std::string& path, const std::string& elsewhere)> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a directory of ours",
       [](const std::string& p, const std::string& e) { return ::symlink(e.c_str(), p.c_str()) == 0; },
       "not a directory"},
      {"a file", [](const std::string& p, const std::string&) { return std::ofstream(p).good(); }, "not a directory"},
      {"another user's directory",
       [](const std::string& p, const std::string&) {
         return ::mkdir(p.c_str(), 0777) == 0 && ::chmod(p.c_str(), 0777) == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
       },
       "another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The match is on the case's text, so the two strings must change together; otherwise the case
    // would run without root, where chown fails and the ASSERT on plant ends the test.
    if (std::string(c.what) == "another user's directory" && ::geteuid() != 0) {
      continue;  // only root can give a directory away
    }
    TempMachineDir tmp, elsewhere;
    RuntimeEnv env("");
    const std::string path = RuntimeDirectory::privatePath(tmp.path());
    ASSERT_TRUE(c.plant(path, elsewhere.path()));
    // Taken after planting and compared after the refusal, so narrowing the mode or changing the
    // owner of the obstacle would show.
    const struct stat before = statOf(path);
    std::string why;
    EXPECT_FALSE(RuntimeDirectory::ensure(tmp.path(), &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_NE(why.find(path), std::string::npos) << why;
    // A refusal leaves no runtime directory at all; the rejected path must not be reported as the
    // current one.
    EXPECT_EQ(RuntimeDirectory::current(), "");
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
}

TEST(PrepareProcess, AWriteToAPipeWithNoReaderIsAnErrorNotTheEnd) {
  TempMachineDir session;
  RuntimeEnv env(session.path());
  // Starts from the default action, which ends the process on SIGPIPE. Had the test inherited an
  // ignored signal, the write below would give EPIPE even if prepareProcess did nothing.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  std::string warning;
  EXPECT_TRUE(prepareProcess(&warning)) << warning;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const char byte = 'x';
  // Cleared so that EPIPE can only come from the write that follows.
  errno = 0;
  EXPECT_EQ(::write(fds[1], &byte, 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace qrv::platform
