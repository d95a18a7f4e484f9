// Data protection: round trips, tampering, foreign keys, and the key file's safety.

#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/temp_machine_dir.h"

namespace qrv::platform {
namespace {

using testing::TempMachineDir;

// Copies the characters one for one with no terminator, so zero bytes inside the text survive.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A failed open is recorded here but does not stop the test, so callers assert on the returned
// pointer before they use it.
std::unique_ptr<DataProtection> openIn(const TempMachineDir& dir) {
  std::unique_ptr<DataProtection> dp;
  EXPECT_EQ(DataProtection::open(dir.path(), dp), DataProtection::OpenResult::ok);
  return dp;
}

// lstat() describes a symbolic link itself, not its target. The failure value 07777 lies outside
// the 0777 mask, so a missing file can never pass for one with the expected mode.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

TEST(DataProtection, RoundTripsAndUsesAFreshNonceEachTime) {
  TempMachineDir dir;
  auto dp = openIn(dir);
  ASSERT_TRUE(dp);
  // The last text is given with its length of 3, because a plain C string would end at its leading
  // zero byte. The empty string checks that a text of no bytes still makes a full blob.
  for (const std::string& text : {std::string(), std::string("1234567890123"), std::string(31, 'k'),
                                  std::string("\0\xFF\x01", 3)}) {
    std::vector<uint8_t> blob, again, plain;
    auto in = bytes(text);
    ASSERT_TRUE(dp->protect(in.data(), in.size(), blob));
    // The cost is the same for any length: the empty text gives a blob of exactly overhead()
    // bytes.
    EXPECT_EQ(blob.size(), in.size() + DataProtection::overhead());
    ASSERT_TRUE(dp->protect(in.data(), in.size(), again));
    EXPECT_NE(blob, again) << "same text, same key: the blobs still differ";
    ASSERT_TRUE(dp->unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(plain, in);
  }
  // The key persists: a second open in the same directory unprotects the first's blob.
  std::vector<uint8_t> blob, plain;
  auto in = bytes("secret");
  ASSERT_TRUE(dp->protect(in.data(), in.size(), blob));
  // The first object is still alive here, so opening again must load the existing key file and not
  // depend on the earlier object being gone.
  auto reopened = openIn(dir);
  ASSERT_TRUE(reopened);
  ASSERT_TRUE(reopened->unprotect(blob.data(), blob.size(), plain));
  EXPECT_EQ(plain, in);
}

TEST(DataProtection, TamperedShortPlainOrForeignBlobsDoNotUnprotect) {
  TempMachineDir dir, other;
  auto dp = openIn(dir);
  auto foreign = openIn(other);
  ASSERT_TRUE(dp && foreign);
  auto in = bytes("my wep key");
  std::vector<uint8_t> blob, plain;
  ASSERT_TRUE(dp->protect(in.data(), in.size(), blob));
  // Flips the lowest bit of each byte in turn, so a change must be noticed wherever in the blob it
  // falls.
  for (size_t i = 0; i < blob.size(); ++i) {
    auto bad = blob;
    bad[i] ^= 0x01;
    // Filled beforehand, so that the check for emptiness proves that a failed unprotect() clears
    // the output.
    plain = {1};
    EXPECT_FALSE(dp->unprotect(bad.data(), bad.size(), plain)) << "byte " << i;
    EXPECT_TRUE(plain.empty());
  }
  // The cuts are an empty blob, a few bytes, one byte less than the fixed overhead, and a complete
  // blob that lacks its last byte.
  for (size_t cut : {size_t{0}, size_t{3}, DataProtection::overhead() - 1, blob.size() - 1}) {
    EXPECT_FALSE(dp->unprotect(blob.data(), cut, plain)) << "cut to " << cut;
  }
  EXPECT_FALSE(foreign->unprotect(blob.data(), blob.size(), plain)) << "another machine's key";
  // What an earlier version stored: the key's characters in plain form.
  EXPECT_FALSE(dp->unprotect(in.data(), in.size(), plain));
  // Sixty characters as well as the ten above, so that refusal is also tried on a longer text.
  auto longPlain = bytes(std::string(60, 'a'));
  EXPECT_FALSE(dp->unprotect(longPlain.data(), longPlain.size(), plain));
  EXPECT_FALSE(dp->unprotect(nullptr, 0, plain));
}

TEST(DataProtection, KeyFileIsCreatedOwnerOnlyAndLooseModesAreNarrowed) {
  TempMachineDir dir;
  ASSERT_TRUE(openIn(dir));
  std::string key = dir.file(DataProtection::kKeyFileName);
  EXPECT_EQ(modeOf(key), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  // The key file is exactly 32 bytes long; the sizes 31 and 33 in the damaged-file test lie on
  // either side of this.
  EXPECT_EQ(st.st_size, 32);
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);

  // Any right of the group or of others goes; the owner's stay.
  for (mode_t loose : {0644, 0640, 0604, 0620, 0602, 0610, 0601, 0666}) {
    ASSERT_EQ(::chmod(key.c_str(), loose), 0);
    ASSERT_TRUE(openIn(dir)) << std::oct << loose;
    EXPECT_EQ(modeOf(key), 0600u) << "from " << std::oct << loose;
  }
}

TEST(DataProtection, UnsafeOrDamagedKeyFilesAreRefusedAndKept) {
  {
    TempMachineDir dir, elsewhere;
    // The target has the right size of 32 bytes, so the refusal can only come from the link. The
    // temporary stream closes at the end of the statement, which puts the bytes in the file before
    // it is used.
    std::ofstream(elsewhere.file("k")) << std::string(32, 'x');
    ASSERT_EQ(::symlink(elsewhere.file("k").c_str(), dir.file(DataProtection::kKeyFileName).c_str()), 0);
    std::unique_ptr<DataProtection> dp;
    EXPECT_EQ(DataProtection::open(dir.path(), dp), DataProtection::OpenResult::keyFileUnsafe);
    EXPECT_FALSE(dp);
  }
  {
    TempMachineDir dir;
    ASSERT_EQ(::mkdir(dir.file(DataProtection::kKeyFileName).c_str(), 0700), 0);
    std::unique_ptr<DataProtection> dp;
    EXPECT_EQ(DataProtection::open(dir.path(), dp), DataProtection::OpenResult::keyFileUnsafe);
  }
  // No bytes, a few, one too few, one too many, and double the right size: a longer file is
  // refused too, not cut down to its first 32 bytes.
  for (size_t size : {size_t{0}, size_t{5}, size_t{31}, size_t{33}, size_t{64}}) {
    TempMachineDir dir;
    std::ofstream(dir.file(DataProtection::kKeyFileName)) << std::string(size, 'k');
    // The stream creates the file with a mode that depends on the umask; setting 0600 leaves the
    // size as the one thing wrong with it.
    ASSERT_EQ(::chmod(dir.file(DataProtection::kKeyFileName).c_str(), 0600), 0);
    std::unique_ptr<DataProtection> dp;
    EXPECT_EQ(DataProtection::open(dir.path(), dp), DataProtection::OpenResult::keyFileDamaged) << size << " bytes";
    EXPECT_FALSE(dp);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(DataProtection::kKeyFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(size)) << "a damaged key file is never overwritten";
  }
  {
    // With no directory to hold a key file, the result is an I/O failure and not a verdict on the
    // key file.
    std::unique_ptr<DataProtection> dp;
    EXPECT_EQ(DataProtection::open("/nonexistent/qrv-machine", dp), DataProtection::OpenResult::ioFailed);
  }
}

}  // namespace
}  // namespace qrv::platform
