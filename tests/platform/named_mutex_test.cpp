// The named mutex: one holder per machine directory, across processes too.

#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/platform/temp_machine_dir.h"

namespace qrv::platform {
namespace {

using testing::TempMachineDir;
using Result = NamedMutex::Result;

// Tries the mutex in a child process; returns its result.
Result acquireInChild(const std::string& dir, const std::string& name) {
  // The child passes the result back as its exit status, so the values of Result must fit in 0 to
  // 255. _exit() ends it without running destructors, so the mutex it took is never released by
  // its object.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::unique_ptr<NamedMutex> m;
    ::_exit(static_cast<int>(NamedMutex::acquire(dir, name, m)));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that died of a signal counts as failed.
  return WIFEXITED(status) ? static_cast<Result>(WEXITSTATUS(status)) : Result::failed;
}

TEST(NamedMutex, OneHolderAtATimeAcrossProcessesAndWithinOne) {
  TempMachineDir dir;
  const std::string name = "The Program of QRV3";
  std::unique_ptr<NamedMutex> first, second;
  ASSERT_EQ(NamedMutex::acquire(dir.path(), name, first), Result::acquired);
  EXPECT_EQ(acquireInChild(dir.path(), name), Result::alreadyHeld);
  // Asking again within the process matters separately, since a lock owned by the process as a
  // whole would be granted a second time.
  EXPECT_EQ(NamedMutex::acquire(dir.path(), name, second), Result::alreadyHeld);
  EXPECT_FALSE(second);
  EXPECT_EQ(acquireInChild(dir.path(), "Another mutex"), Result::acquired);
  TempMachineDir otherMachine;
  EXPECT_EQ(acquireInChild(otherMachine.path(), name), Result::acquired) << "scoped to the machine directory";
  // Destroying the holder releases the mutex, and the lines below depend on that.
  first.reset();
  EXPECT_EQ(acquireInChild(dir.path(), name), Result::acquired);
  // The child above took the mutex and ended without destroying it, so this also shows that a
  // holder's end frees the name.
  EXPECT_EQ(NamedMutex::acquire(dir.path(), name, second), Result::acquired);
}

TEST(NamedMutex, NamesNeverFormPaths) {
  TempMachineDir dir;
  // The names hold separators, parent steps, backslashes and a zero byte; the last is given with
  // its length so that the text after the zero is kept.
  for (const std::string& name : std::vector<std::string>{"../../etc/passwd", "a/b", "\\\\.\\x",
                                                          std::string("nul\0byte", 8)}) {
    std::string file = NamedMutex::lockFileName(name);
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
    std::unique_ptr<NamedMutex> m;
    ASSERT_EQ(NamedMutex::acquire(dir.path(), name, m), Result::acquired) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.file(file)));
  }
  // The characters are written as hexadecimal codes: "A" is 41 and "b" is 62. No separator can
  // arise from that, and "a" (61) stays distinct from "A".
  EXPECT_EQ(NamedMutex::lockFileName("Ab"), "mutex-4162.lock");
  EXPECT_NE(NamedMutex::lockFileName("a"), NamedMutex::lockFileName("A")) << "names are exact";
  std::unique_ptr<NamedMutex> m;
  // An empty name, a name one byte over the limit and a missing directory give failed, which a
  // caller can tell from alreadyHeld.
  EXPECT_EQ(NamedMutex::acquire(dir.path(), "", m), Result::failed);
  EXPECT_EQ(NamedMutex::acquire(dir.path(), std::string(NamedMutex::kMaxNameBytes + 1, 'x'), m), Result::failed);
  EXPECT_EQ(NamedMutex::acquire(dir.file("missing"), "x", m), Result::failed);
}

}  // namespace
}  // namespace qrv::platform
