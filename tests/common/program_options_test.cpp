// Options and the Run entry against a real registry store in a throw-away machine
// directory.

#include "common/program_options.h"
#include "tests/platform/disk_flushes.h"
#include "tests/platform/temp_machine_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace qrv::common {
namespace {

using namespace qrv::platform;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS); }

  void store(const std::map<std::string, uint32_t>& values) {
    HKEY key = 0;
    ASSERT_EQ(reg->createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const auto& [name, v] : values) {
      uint8_t data[4];
      std::memcpy(data, &v, 4);
      ASSERT_EQ(reg->setValue(key, name, REG_DWORD, data, 4), ERROR_SUCCESS);
    }
    reg->closeKey(key);
  }
  bool read(const std::string& name, uint32_t& out) {
    HKEY key = 0;
    if (reg->openKey(HKEY_USERS, kRootKeyPath, KEY_READ, &key) != ERROR_SUCCESS) return false;
    uint32_t size = 4, type = 0;
    const bool ok = reg->queryValue(key, name, &type, reinterpret_cast<uint8_t*>(&out), &size) == ERROR_SUCCESS;
    reg->closeKey(key);
    return ok && type == REG_DWORD;
  }

  testing::TempMachineDir dir;
  std::unique_ptr<Registry> reg;
};

TEST_F(OptionsTest, DefaultsWithoutARootKey) {
  ProgramOptions o(*reg);
  o.scheme = 7;  // stale memory is replaced by the defaults
  o.load();
  EXPECT_EQ(o.manualSwitch, 1u);
  EXPECT_EQ(o.autoSwitch8023, 1);
  EXPECT_EQ(o.suspendNic, 1);
  EXPECT_EQ(o.disablePopup, 1);
  EXPECT_EQ(o.animateWnd, 0);
  EXPECT_EQ(o.exclusiveMode, 0);
  EXPECT_EQ(o.ipSupportMode, 0);
  EXPECT_EQ(o.devPriority, 0u);
  EXPECT_EQ(o.intCheck8023, 0);
  EXPECT_EQ(o.scheme, 0);
}

TEST_F(OptionsTest, LoadTakesLowBytesAndNormalises) {
  struct Case {
    const char* name;
    uint32_t stored;
    int64_t loaded;
  } cases[] = {
      {"DisablePopup", 7, 1},          {"DisablePopup", 2, 2},      {"DisablePopup", 0, 0},
      {"DisablePopup", 0xFFFFFFFF, 1}, {"Scheme", uint32_t(-3), 10}, {"Scheme", 11, 0},
      {"Scheme", 10, 10},              {"ManualSwitch", 256, 0},     {"ManualSwitch", 5, 1},
      {"ManualSwitch", 0, 0},          {"DevPriority", 0x102, 2},    {"DevPriority", 7, 7},
      {"ExclusiveMode", 0x100, 0},     {"AnimateWnd", 0x1FF, 0xFF},
  };
  for (const auto& c : cases) {
    store({{c.name, c.stored}});
    ProgramOptions o(*reg);
    o.load();
    const std::string n = c.name;
    const int64_t got = n == "DisablePopup" ? o.disablePopup.load()
                        : n == "Scheme"       ? o.scheme.load()
                        : n == "ManualSwitch" ? int64_t(o.manualSwitch.load())
                        : n == "DevPriority"  ? int64_t(o.devPriority.load())
                        : n == "ExclusiveMode" ? int64_t(o.exclusiveMode.load())
                                               : int64_t(o.animateWnd.load());
    EXPECT_EQ(got, c.loaded) << c.name << " stored " << c.stored;
  }
}

TEST_F(OptionsTest, AValueOfTheWrongShapeKeepsItsDefault) {
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const uint8_t longer[8] = {2, 0, 0, 0, 0, 0, 0, 0};
  reg->setValue(key, "DisablePopup", REG_BINARY, longer, 8);
  reg->closeKey(key);
  ProgramOptions o(*reg);
  o.load();
  EXPECT_EQ(o.disablePopup, 1);
}

TEST_F(OptionsTest, SaveWritesAllButManualSwitchWhichIsSavedAlone) {
  ProgramOptions o(*reg);
  o.load();
  o.manualSwitch = 0;
  o.scheme = 4;
  o.exclusiveMode = 1;
  o.disablePopup = 2;
  o.saveManualSwitch();  // no root key yet: nothing is created
  uint32_t v = 0;
  EXPECT_FALSE(read("ManualSwitch", v));
  const uint64_t flushesBefore = testing::diskFlushes();
  o.save();
  // One commit's flush, and the directory's that goes with the first commit on a new store.
  EXPECT_EQ(testing::diskFlushes() - flushesBefore, 2u) << "the options are one commit, not one per value";
  EXPECT_FALSE(read("ManualSwitch", v)) << "save leaves ManualSwitch alone";
  ASSERT_TRUE(read("Scheme", v));
  EXPECT_EQ(v, 4u);
  ASSERT_TRUE(read("8023AutoSwitch", v));
  EXPECT_EQ(v, 1u);
  o.saveManualSwitch();
  ASSERT_TRUE(read("ManualSwitch", v));
  EXPECT_EQ(v, 0u);

  ProgramOptions again(*reg);
  again.load();
  EXPECT_EQ(again.manualSwitch, 0u);
  EXPECT_EQ(again.exclusiveMode, 1);
  EXPECT_EQ(again.disablePopup, 2);
}

TEST_F(OptionsTest, AChangeNotSavedIsLostAtTheNextStart) {
  store({{"Scheme", 3}});
  ProgramOptions o(*reg);
  o.load();
  o.scheme = 9;  // then the program dies without its orderly end
  ProgramOptions next(*reg);
  next.load();
  EXPECT_EQ(next.scheme, 3);
}

class RunEntryTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    HKEY key = 0;
    ASSERT_EQ(reg->createKey(HKEY_LOCAL_MACHINE, StartWithWindows::kRunKeyPath, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    reg->closeKey(key);
  }
  std::string raw(uint32_t* type = nullptr) {
    HKEY key = 0;
    reg->openKey(HKEY_LOCAL_MACHINE, StartWithWindows::kRunKeyPath, KEY_READ, &key);
    char data[600] = {};
    uint32_t size = sizeof data - 1, t = 0;
    const LSTATUS s = reg->queryValue(key, "QRV3", &t, reinterpret_cast<uint8_t*>(data), &size);
    reg->closeKey(key);
    if (type) *type = t;
    return s == ERROR_SUCCESS ? std::string(data, size) : std::string("<none>");
  }
};

TEST_F(RunEntryTest, OnWritesTheQuotedPathAndFlagWithoutNul) {
  StartWithWindows run(*reg, "/opt/quorvane/bin/quorvane");
  EXPECT_FALSE(run.isOn());
  run.set(true);
  uint32_t type = 0;
  EXPECT_EQ(raw(&type), "\"/opt/quorvane/bin/quorvane\" -aUtOsTaRtFrOmReG");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_TRUE(run.isOn());
  run.set(false);
  EXPECT_EQ(raw(), "<none>");
  EXPECT_FALSE(run.isOn());
  run.set(false);  // a missing value is no error
  EXPECT_FALSE(run.isOn());
}

TEST_F(RunEntryTest, AnotherCopysEntryCountsAsAbsentAndIsReplaced) {
  StartWithWindows other(*reg, "/home/old/quorvane");
  other.set(true);
  StartWithWindows mine(*reg, "/opt/quorvane/bin/quorvane");
  EXPECT_FALSE(mine.isOn());
  mine.set(true);
  EXPECT_TRUE(mine.isOn());
  EXPECT_FALSE(other.isOn());
}

TEST_F(RunEntryTest, PathIsComparedInUpperCase) {
  StartWithWindows lower(*reg, "/opt/Quorvane/quorvane");
  lower.set(true);
  StartWithWindows upperCopy(*reg, "/OPT/QUORVANE/QUORVANE");
  EXPECT_TRUE(upperCopy.isOn());
}

TEST_F(RunEntryTest, WithoutTheRunKeyNothingIsWritten) {
  reg->deleteKey(HKEY_LOCAL_MACHINE, StartWithWindows::kRunKeyPath);
  StartWithWindows run(*reg, "/opt/q");
  run.set(true);
  EXPECT_FALSE(run.isOn());
  HKEY key = 0;
  EXPECT_EQ(reg->openKey(HKEY_LOCAL_MACHINE, StartWithWindows::kRunKeyPath, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RunEntryTest, ALongPathIsCutAt511BytesOnACharacterBoundary) {
  std::string path = "/" + std::string(508, 'a') + "한글";  // 509 + 6 bytes
  StartWithWindows run(*reg, path);
  const std::string text = run.entryText();
  const std::string quoted = text.substr(1, text.find('"', 1) - 1);
  EXPECT_EQ(quoted.size(), 512u - 3u) << "the first Korean character does not fit whole";
  EXPECT_EQ(quoted, path.substr(0, 509));
}

}  // namespace
}  // namespace qrv::common
