// The machine directory: made owner-only when absent, taken as it is when present, and
// refused when other users could plant files in it.

#include "platform/machine_dir.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace qrv::platform {
namespace {

using testing::TempMachineDir;

// It need only differ from the user running the test. No such account has to exist, as chown()
// takes the bare number.
constexpr uid_t kSomeoneElse = 65534;

// If stat() fails, the zeroed result has mode 0, so the caller's comparison of modes fails as
// well.
struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(MachineDirectory, AnAbsentDirectoryIsMadeOwnerOnlyWhateverTheSpelling) {
  TempMachineDir base;
  // Under this mask a directory made with the usual 0777 would come out as 0755, so 0700 shows
  // that the mode was chosen by prepare(). The mask belongs to the whole process and is put back
  // afterwards.
  const mode_t oldMask = ::umask(022);
  // The last name also needs its two missing parents to be made.
  for (const std::string name : {"plain", "trailing/", "deeper/still/machine"}) {
    const std::string path = base.file(name);
    std::string why;
    EXPECT_TRUE(MachineDirectory::prepare(path, &why)) << name << ": " << why;
    EXPECT_EQ(statOf(path).st_mode & 0777, 0700u) << name;
  }
  ::umask(oldMask);
}

TEST(MachineDirectory, AnExistingDirectoryIsKeptAsItIsOrRefused) {
  struct Case {
    const char* what;
    mode_t mode;
    bool someoneElses;  // needs root to set up
    bool accepted;
    const char* reason;
  };
  // Writing by the group is accepted on our own directory but not on someone else's, and the
  // sticky bit of a directory like /tmp does not make up for writing by everyone.
  const Case cases[] = {
      {"ours, readable by all", 0755, false, true, ""},
      {"ours, writable by the group", 0770, false, true, ""},
      {"ours, writable by everyone", 0777, false, false, "can be written by other users"},
      {"ours, like /tmp", 01777, false, false, "can be written by other users"},
      {"someone else's, readable by all", 0755, true, true, ""},
      {"someone else's, writable by the group", 0775, true, false, "is not yours"},
      {"someone else's, like /tmp", 01777, true, false, "is not yours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.someoneElses && ::geteuid() != 0) continue;  // only root can give a directory away
    TempMachineDir base;
    const std::string path = base.file("machine");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // The mode given to mkdir() is reduced by the umask, so chmod() sets the exact one.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.someoneElses) {
      ASSERT_EQ(::chown(path.c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    std::string why;
    EXPECT_EQ(MachineDirectory::prepare(path, &why), c.accepted) << why;
    if (!c.accepted) {
      // The message must name the directory as well as the reason, so that the user can tell which
      // one was refused.
      EXPECT_NE(why.find(path), std::string::npos) << why;
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The wider mask takes in the sticky bit, so 01777 is compared in full.
    EXPECT_EQ(statOf(path).st_mode & 07777, c.mode) << "modes are never changed on a directory we did not make";
  }
}

TEST(MachineDirectory, WhatIsNoDirectoryIsRefused) {
  TempMachineDir base;
  std::ofstream(base.file("file")) << "x";
  std::string why;
  EXPECT_FALSE(MachineDirectory::prepare(base.file("file"), &why));
  EXPECT_NE(why.find("is not a directory"), std::string::npos) << why;
  // The parent exists but is an ordinary file, so the failure comes from making the directory and
  // has a different reason from the one above.
  EXPECT_FALSE(MachineDirectory::prepare(base.file("file") + "/below", &why));
  EXPECT_NE(why.find("cannot be made"), std::string::npos) << why;
  EXPECT_FALSE(MachineDirectory::prepare("", &why));
}

}  // namespace
}  // namespace qrv::platform
