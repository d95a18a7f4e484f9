// The registry's contract as the program relies on it.

#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/disk_flushes.h"
#include "tests/platform/temp_machine_dir.h"

namespace qrv::platform {
namespace {

using testing::diskFlushes;
using testing::TempMachineDir;

// Fixture that gives each test its own directory and a registry opened on it. A test writes
// through `reg`, and calls reopen() when it wants to see what the store holds rather than what the
// open registry remembers. Handles belong to the registry that gave them out, so tests fetch new
// ones after a reopen.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    reopen();
  }

  // The old registry is destroyed before the new one is opened on the same directory, so the two
  // do not overlap and what is read afterwards has come back from the files.
  void reopen() {
    reg.reset();
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
  }

  // Uses EXPECT, not ASSERT, because the function returns a value: on failure the test is marked
  // failed but goes on with whatever handle createKey left, which starts as 0.
  HKEY create(const std::string& path, REGSAM access = KEY_ALL_ACCESS, HKEY parent = HKEY_USERS) {
    HKEY k = 0;
    EXPECT_EQ(reg->createKey(parent, path, access, &k), ERROR_SUCCESS) << path;
    return k;
  }

  // The default access only reads. A test that writes after a reopen has to ask for
  // KEY_ALL_ACCESS, as NestedTransactions does.
  HKEY openKey(const std::string& path, REGSAM access = KEY_READ, HKEY parent = HKEY_USERS) {
    HKEY k = 0;
    EXPECT_EQ(reg->openKey(parent, path, access, &k), ERROR_SUCCESS) << path;
    return k;
  }

  LSTATUS setDword(HKEY k, const std::string& name, uint32_t v) {
    return reg->setValue(k, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
  }
  // `withNul` decides whether the terminator counts as part of the value: "3.0" with it is stored
  // as 4 bytes, "Laser" without it as 5. c_str() guarantees that the extra byte exists.
  LSTATUS setText(HKEY k, const std::string& name, const std::string& text, bool withNul) {
    return reg->setValue(k, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                         static_cast<uint32_t>(text.size() + (withNul ? 1 : 0)));
  }
  // Reads a DWORD; -1 when it cannot be read.
  int64_t dword(HKEY k, const std::string& name) {
    // `size` goes in as the room in `v` and comes back as the length of the value. The result is
    // 64 bits wide so that -1 cannot be confused with a stored value: 0xFFFFFFFF comes back as
    // 4294967295.
    uint32_t v = 0, size = 4, type = 0;
    if (reg->queryValue(k, name, &type, reinterpret_cast<uint8_t*>(&v), &size) != ERROR_SUCCESS) return -1;
    return v;
  }
  // The names of all subkeys, by index.
  std::vector<std::string> subkeys(HKEY k) {
    std::vector<std::string> out;
    char name[256];
    for (uint32_t i = 0;; ++i) {
      // enumKey overwrites `size` with the length of the name, so it must be set back to the full
      // buffer for each index. Otherwise a short name would shrink the room for the next one.
      uint32_t size = sizeof name;
      LSTATUS rc = reg->enumKey(k, i, name, &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // On success `size` is the length without the terminator, so the string is built from
      // exactly the name's bytes.
      out.emplace_back(name, size);
    }
    return out;
  }

  TempMachineDir dir;
  std::unique_ptr<Registry> reg;
};

// Writes values of several types, closes the store and compares type, length and bytes after
// reopening. Texts are stored both with and without a terminator, since neither form may be
// changed on the way.
TEST_F(RegistryTest, ValuesOfEveryTypeSurviveReopenByteForByte) {
  HKEY k = create(".DEFAULT\\Software\\Quorvane\\Office");
  ASSERT_EQ(setDword(k, "Order", 0x0100A8C0), ERROR_SUCCESS);
  ASSERT_EQ(setText(k, "ProfileVer", "3.0", true), ERROR_SUCCESS);
  ASSERT_EQ(setText(k, "Printer", "Laser", false), ERROR_SUCCESS);
  // Zeros at the start and end show that binary data is kept by length and not cut at a NUL.
  const uint8_t blob[] = {0, 1, 2, 0xFF, 0};
  ASSERT_EQ(reg->setValue(k, "KeyData", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  // Six bytes: a, NUL, b, c, NUL, and the NUL the compiler adds to the literal, which ends the
  // list.
  const char multi[] = "a\0bc\0";
  ASSERT_EQ(reg->setValue(k, "List", REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(multi), sizeof multi),
            ERROR_SUCCESS);
  const std::string korean = "\xEC\x82\xAC\xEB\xAC\xB4\xEC\x8B\xA4";  // UTF-8 text
  ASSERT_EQ(setText(k, korean, korean, false), ERROR_SUCCESS);
  ASSERT_EQ(reg->closeKey(k), ERROR_SUCCESS);
  reopen();

  k = openKey(".DEFAULT\\Software\\Quorvane\\Office");
  EXPECT_EQ(dword(k, "Order"), 0x0100A8C0);
  // The expected bytes are strings built with explicit lengths where they contain NULs, so that
  // the comparison covers those bytes as well.
  struct Case {
    const char* name;
    uint32_t type;
    std::string bytes;
  } cases[] = {
      {"ProfileVer", REG_SZ, std::string("3.0\0", 4)},
      {"Printer", REG_SZ, "Laser"},
      {"KeyData", REG_BINARY, std::string(reinterpret_cast<const char*>(blob), sizeof blob)},
      {"List", REG_MULTI_SZ, std::string(multi, sizeof multi)},
      {korean.c_str(), REG_SZ, korean},
  };
  for (const auto& c : cases) {
    uint8_t buf[64] = {};
    // The capacity is set anew for each case because queryValue replaces it with the length of the
    // value, which the comparison below then uses.
    uint32_t size = sizeof buf, type = 0;
    ASSERT_EQ(reg->queryValue(k, c.name, &type, buf, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.bytes) << c.name;
  }
  EXPECT_TRUE(reg->checkIntegrity());
}

// The reader's pattern: a zeroed buffer of 32 bytes is offered as 31, so the last byte stays zero
// and ends the text even when the stored value has no terminator.
TEST_F(RegistryTest, TextWithoutNulReadsWholeIntoZeroedBufferOneByteLarger) {
  HKEY k = create(".DEFAULT\\Software\\Quorvane");
  const std::string name(31, 'N');
  ASSERT_EQ(setText(k, "ActiveProfile80211", name.substr(0, 30), false), ERROR_SUCCESS);
  char buf[32];
  std::memset(buf, 0, sizeof buf);
  uint32_t size = 31;
  ASSERT_EQ(reg->queryValue(k, "ActiveProfile80211", nullptr, reinterpret_cast<uint8_t*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 30u);
  EXPECT_STREQ(buf, name.substr(0, 30).c_str());

  // One byte more than the reader accepts fails and leaves the zeroed buffer zeroed.
  ASSERT_EQ(setText(k, "ActiveProfile80211", name + "X", false), ERROR_SUCCESS);
  std::memset(buf, 0, sizeof buf);
  size = 31;
  EXPECT_EQ(reg->queryValue(k, "ActiveProfile80211", nullptr, reinterpret_cast<uint8_t*>(buf), &size),
            ERROR_MORE_DATA);
  // The size needed is reported even though nothing was copied: 31 letters plus the X make 32, one
  // more than the 31 offered.
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string(32, '\0'));
}

// Runs one 7-byte value against buffers of several sizes. In each row the size comes back as 7,
// whether the data was copied, did not fit or was not asked for, so a caller can always learn how
// much room it needs.
TEST_F(RegistryTest, QueryBufferRules) {
  HKEY k = create("Q");
  ASSERT_EQ(setText(k, "SSID", "abcdef", true), ERROR_SUCCESS);  // 7 bytes
  struct Case {
    const char* what;
    bool withData;
    uint32_t size;
    LSTATUS rc;
    uint32_t sizeAfter;
    bool copied;
  } cases[] = {
      {"exact", true, 7, ERROR_SUCCESS, 7, true},
      {"larger", true, 36, ERROR_SUCCESS, 7, true},
      {"one short", true, 6, ERROR_MORE_DATA, 7, false},
      {"zero", true, 0, ERROR_MORE_DATA, 7, false},
      {"size only", false, 0, ERROR_SUCCESS, 7, false},
  };
  for (const auto& c : cases) {
    uint8_t buf[40];
    // The fill byte does not occur in the value, so a byte written where none should be shows up.
    std::memset(buf, 0xEE, sizeof buf);
    uint32_t size = c.size, type = 0;
    // The value was written as "SSID" and is asked for as "ssid", so each row also depends on the
    // lookup ignoring case.
    EXPECT_EQ(reg->queryValue(k, "ssid", &type, c.withData ? buf : nullptr, &size), c.rc) << c.what;
    EXPECT_EQ(size, c.sizeAfter) << c.what;
    // The type is compared only on success; the table makes no claim about it when the data did
    // not fit.
    if (c.rc == ERROR_SUCCESS) {
      EXPECT_EQ(type, REG_SZ) << c.what;
    }
    if (c.copied) {
      EXPECT_EQ(std::memcmp(buf, "abcdef", 7), 0) << c.what;
      EXPECT_EQ(buf[7], 0xEE) << c.what << ": bytes past the value are left alone";
    } else {
      EXPECT_EQ(buf[0], 0xEE) << c.what;
    }
  }
  uint32_t size = 4;
  uint8_t b[4];
  EXPECT_EQ(reg->queryValue(k, "Missing", nullptr, b, &size), ERROR_FILE_NOT_FOUND);
  // The size may not be null when a data buffer is given, since the call would not know how much
  // it may write.
  EXPECT_EQ(reg->queryValue(k, "SSID", nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
}

// Each refused call breaks one rule: a DWORD that is not 4 bytes, a NUL inside a name, null data
// with a length, a name that is too long, or data over 1 MiB.
TEST_F(RegistryTest, SetValueRefusesMalformedInput) {
  HKEY k = create("V");
  uint8_t two[2] = {1, 2};
  EXPECT_EQ(reg->setValue(k, "Dword", REG_DWORD, two, 2), ERROR_INVALID_PARAMETER);
  // The explicit length of 3 keeps the NUL inside the name; built from the literal alone, the name
  // would be just "a".
  EXPECT_EQ(reg->setValue(k, std::string("a\0b", 3), REG_BINARY, two, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg->setValue(k, "Null", REG_BINARY, nullptr, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg->setValue(k, std::string(16384, 'n'), REG_BINARY, two, 2), ERROR_INVALID_PARAMETER);
  // 1048577 bytes, one more than 1 MiB.
  std::vector<uint8_t> huge((1u << 20) + 1);
  EXPECT_EQ(reg->setValue(k, "Huge", REG_BINARY, huge.data(), static_cast<uint32_t>(huge.size())),
            ERROR_INVALID_PARAMETER);
  // Empty data and the default (unnamed) value are fine.
  EXPECT_EQ(reg->setValue(k, "Empty", REG_SZ, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(setDword(k, "", 7), ERROR_SUCCESS);
  EXPECT_EQ(dword(k, ""), 7);
  uint32_t size = 10;
  uint8_t buf[10];
  EXPECT_EQ(reg->queryValue(k, "Empty", nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  char name[8];
  uint32_t nameSize = sizeof name;
  // Type, data and data size may all be null when only the name is wanted. Index 0 is the unnamed
  // value although "Empty" was written before it, because order follows the name and not the time
  // of writing.
  EXPECT_EQ(reg->enumValue(k, 0, name, &nameSize, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(nameSize, 0u) << "the default value sorts first";
}

// Opens the same keys with different rights and tries each operation through those handles. The
// setup goes through a handle with full access, which is closed before the restricted ones are
// tried.
TEST_F(RegistryTest, AccessRightsOfHandles) {
  HKEY setup = create("R\\Sub");
  ASSERT_EQ(setDword(setup, "X", 1), ERROR_SUCCESS);
  reg->closeKey(setup);
  // One row per access mask, with the operations it permits. KEY_WRITE gives no reading, and
  // KEY_SET_VALUE permits deleting a key but not creating one.
  struct Case {
    REGSAM access;
    bool query, set, create, enumerate, del;
  } cases[] = {
      {KEY_READ, true, false, false, true, false},
      {KEY_WRITE, false, true, true, false, true},
      {KEY_QUERY_VALUE, true, false, false, false, false},
      {KEY_SET_VALUE, false, true, false, false, true},
      {KEY_ALL_ACCESS, true, true, true, true, true},
  };
  // "Allowed" means only that the call was not denied, because it may fail for another reason.
  // With KEY_SET_VALUE the key "New" could not be created, so the permitted deleteKey finds
  // nothing to delete.
  auto expectRc = [](bool allowed, LSTATUS rc, REGSAM access, const char* op) {
    if (allowed) {
      EXPECT_NE(rc, ERROR_ACCESS_DENIED) << op << " with 0x" << std::hex << access;
    } else {
      EXPECT_EQ(rc, ERROR_ACCESS_DENIED) << op << " with 0x" << std::hex << access;
    }
  };
  for (const auto& c : cases) {
    HKEY k = 0;
    ASSERT_EQ(reg->openKey(HKEY_USERS, "R", c.access, &k), ERROR_SUCCESS);
    HKEY sub = 0;
    ASSERT_EQ(reg->openKey(HKEY_USERS, "R\\Sub", c.access, &sub), ERROR_SUCCESS);
    uint32_t v = 0, size = 4;
    expectRc(c.query, reg->queryValue(sub, "X", nullptr, reinterpret_cast<uint8_t*>(&v), &size), c.access, "query");
    expectRc(c.set, setDword(k, "Y", 2), c.access, "set");
    // The same right covers setting and deleting a value. A handle without it gets
    // ERROR_ACCESS_DENIED even though "Y" does not exist then, so the right counts before the
    // value is looked for.
    expectRc(c.set, reg->deleteValue(k, "Y"), c.access, "delete value");
    HKEY child = 0;
    LSTATUS rc = reg->createKey(k, "New", KEY_READ, &child);
    expectRc(c.create, rc, c.access, "create");
    // `child` holds a handle only when the create succeeded.
    if (rc == ERROR_SUCCESS) reg->closeKey(child);
    char name[32];
    uint32_t nameSize = sizeof name;
    expectRc(c.enumerate, reg->enumKey(k, 0, name, &nameSize), c.access, "enumerate");
    // Removes what this row created, so the next row starts without "New" and its create is a real
    // one.
    rc = reg->deleteKey(k, "New");
    expectRc(c.del, rc, c.access, "delete key");
    reg->closeKey(sub);
    reg->closeKey(k);
  }
  // Opening an existing key needs no right on the parent; creating one does.
  HKEY readOnly = openKey("R");
  HKEY sub = 0;
  EXPECT_EQ(reg->createKey(readOnly, "Sub", KEY_READ, &sub), ERROR_SUCCESS);
  EXPECT_EQ(reg->createKey(readOnly, "Other", KEY_READ, &sub), ERROR_ACCESS_DENIED);
  // The refused call set the output to 0, although `sub` still held the handle opened by the call
  // before it.
  EXPECT_EQ(sub, 0u);
}

// Keys and values are found whatever the case of the name, listed in an order that ignores case,
// and reported in the spelling they were first given. All of this is checked again after a reopen.
TEST_F(RegistryTest, NamesAreCaseBlindCasePreservingAndSortedCaseBlind) {
  HKEY root = create("Names");
  // Created out of order on purpose, so that the sorted listing below cannot come from the order
  // of creation.
  for (const char* n : {"b", "_x", "A", "C", "a1", "Zed", "\xEB\x84\xA4"}) {
    bool created = false;
    HKEY k = 0;
    ASSERT_EQ(reg->createKey(root, n, KEY_READ, &k, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created) << n;
    reg->closeKey(k);
  }
  // Letters fold to upper case, so '_' (after 'Z') sorts after every letter; UTF-8
  // bytes sort after ASCII.
  std::vector<std::string> expected = {"A", "a1", "b", "C", "Zed", "_x", "\xEB\x84\xA4"};
  // "A" comes before "a1" because the two agree once folded and the shorter name sorts first.
  EXPECT_EQ(subkeys(root), expected);

  // Starts as true so that the false below must have been written by the call.
  bool created = true;
  HKEY k = 0;
  ASSERT_EQ(reg->createKey(root, "ZED", KEY_ALL_ACCESS, &k, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  ASSERT_EQ(setDword(k, "Order", 1), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "ORDER", 2), ERROR_SUCCESS);
  char name[16];
  uint32_t nameSize = sizeof name;
  ASSERT_EQ(reg->enumValue(k, 0, name, &nameSize, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Order") << "a rewritten value keeps its first spelling";
  // "Order" and "ORDER" are one value, so there is nothing at index 1.
  EXPECT_EQ(reg->enumValue(k, 1, name, &nameSize, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(dword(k, "oRdEr"), 2);
  reopen();
  EXPECT_EQ(subkeys(openKey("names")), expected);
  EXPECT_EQ(dword(openKey("NAMES\\zed"), "order"), 2);
}

// Bad paths are refused by create, open and delete alike, with the same code and without leaving a
// partly built path behind.
TEST_F(RegistryTest, MalformedPathsAndComponentsAreRefused) {
  HKEY root = create("P");
  struct Case {
    std::string path;
  } bad[] = {{"\\a"}, {"a\\"}, {"a\\\\b"}, {"\\"}, {std::string(256, 'k')}, {std::string("a\0b", 3)}};
  for (const auto& c : bad) {
    // A value that is not 0, so the check below proves that the refused call cleared the output.
    HKEY k = 1234;
    EXPECT_EQ(reg->createKey(root, c.path, KEY_ALL_ACCESS, &k), ERROR_INVALID_PARAMETER) << c.path;
    EXPECT_EQ(k, 0u);
    EXPECT_EQ(reg->openKey(root, c.path, KEY_READ, &k), ERROR_INVALID_PARAMETER) << c.path;
    EXPECT_EQ(reg->deleteKey(root, c.path), ERROR_INVALID_PARAMETER) << c.path;
  }
  // A single component from outside may not hold a path.
  HKEY k = 0;
  for (const char* name : {"a\\b", "..\\..\\Software", "", "x\\"}) {
    EXPECT_EQ(reg->createChildKey(root, name, KEY_ALL_ACCESS, &k), ERROR_INVALID_PARAMETER) << name;
    EXPECT_EQ(reg->openChildKey(root, name, KEY_ALL_ACCESS, &k), ERROR_INVALID_PARAMETER) << name;
  }
  EXPECT_TRUE(subkeys(root).empty()) << "nothing was created by the refused calls";
  // 255 bytes is the longest component accepted; the table above has 256 refused.
  EXPECT_EQ(reg->createKey(root, std::string(255, 'k'), KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(reg->createChildKey(root, "..", KEY_READ, &k), ERROR_SUCCESS) << "just a name";
  // The empty path names the key itself.
  HKEY self = 0;
  ASSERT_EQ(reg->openKey(root, "", KEY_ALL_ACCESS, &self), ERROR_SUCCESS);
  // The two children are the 255-byte name and "..", which is an ordinary name here and does not
  // lead to the parent.
  EXPECT_EQ(subkeys(self).size(), 2u);
  // deleteKey will not take the empty path, whereas deleteTree accepts it and empties the key.
  EXPECT_EQ(reg->deleteKey(root, ""), ERROR_INVALID_PARAMETER);
}

// Separates a key that is not there (ERROR_FILE_NOT_FOUND) from a handle that is unknown or
// already closed (ERROR_INVALID_HANDLE). Failed opens set the handle to 0.
TEST_F(RegistryTest, MissingKeysAndBadHandles) {
  HKEY k = 77;
  EXPECT_EQ(reg->openKey(HKEY_USERS, "No\\Such", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(reg->deleteKey(HKEY_USERS, "No"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg->deleteTree(HKEY_USERS, "No"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg->closeKey(12345), ERROR_INVALID_HANDLE);
  // Closing a predefined root succeeds and has no effect: HKEY_USERS still serves the flush and
  // the create further down.
  EXPECT_EQ(reg->closeKey(HKEY_USERS), ERROR_SUCCESS);
  EXPECT_EQ(setDword(999, "x", 1), ERROR_INVALID_HANDLE);
  HKEY a = create("H");
  ASSERT_EQ(reg->closeKey(a), ERROR_SUCCESS);
  EXPECT_EQ(reg->closeKey(a), ERROR_INVALID_HANDLE);
  EXPECT_EQ(setDword(a, "x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(reg->flush(HKEY_USERS), ERROR_SUCCESS);
  EXPECT_EQ(reg->flush(a), ERROR_INVALID_HANDLE);
  // The hives are separate trees.
  create("OnlyInUsers", KEY_READ, HKEY_USERS);
  EXPECT_EQ(reg->openKey(HKEY_LOCAL_MACHINE, "OnlyInUsers", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg->openKey(HKEY_CURRENT_USER, "OnlyInUsers", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// A name that does not fit makes its own index fail and nothing more, so a caller can step past it
// and still reach the keys behind it.
TEST_F(RegistryTest, EnumerationIntoSmallBufferFailsOnlyThatIndex) {
  HKEY root = create("E");
  const std::string thirty(30, 'a'), thirtyOne(31, 'b'), short1 = "c";
  for (const auto& n : {thirty, thirtyOne, short1}) reg->closeKey(create(n, KEY_READ, root));
  // Room for 30 characters and the terminator.
  char name[31];
  std::vector<std::pair<LSTATUS, std::string>> seen;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t size = sizeof name;
    LSTATUS rc = reg->enumKey(root, i, name, &size);
    // Keeps the name on success and the reported size otherwise, so that one comparison covers
    // both.
    seen.emplace_back(rc, rc == ERROR_SUCCESS ? std::string(name, size) : std::to_string(size));
  }
  // Thirty letters and a NUL just fit in 31 bytes. Thirty-one letters need 32, which is what comes
  // back. Index 2 works as usual, and past the end the size stays at the 31 passed in.
  std::vector<std::pair<LSTATUS, std::string>> expected = {
      {ERROR_SUCCESS, thirty}, {ERROR_MORE_DATA, "32"}, {ERROR_SUCCESS, short1}, {ERROR_NO_MORE_ITEMS, "31"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(RegistryTest, EnumValueReportsNameTypeDataAndSizes) {
  HKEY k = create("EV");
  ASSERT_EQ(setDword(k, "b", 5), ERROR_SUCCESS);
  ASSERT_EQ(setText(k, "a", "hello", false), ERROR_SUCCESS);
  char name[8];
  uint8_t data[8];
  uint32_t nameSize = sizeof name, dataSize = sizeof data, type = 0;
  // "a" is at index 0 although "b" was written first, because values are listed by name.
  ASSERT_EQ(reg->enumValue(k, 0, name, &nameSize, &type, data, &dataSize), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, nameSize), "a");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), "hello");
  nameSize = sizeof name;
  // One byte less than "hello" needs; the call fails and reports the full 5.
  dataSize = 4;
  ASSERT_EQ(reg->enumValue(k, 0, name, &nameSize, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 5u);
  // The name "b" needs 2 bytes with its terminator, so 1 is too small even though the data would
  // fit. The reported size counts the terminator here, while on success it does not.
  nameSize = 1;
  dataSize = sizeof data;
  ASSERT_EQ(reg->enumValue(k, 1, name, &nameSize, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(nameSize, 2u);
  nameSize = sizeof name;
  EXPECT_EQ(reg->enumValue(k, 2, name, &nameSize, &type, data, &dataSize), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, LiveIndexesLetOnePassDeleteEveryMatchingKey) {
  // The conversion's pattern: walk by index, delete the current key and stay on the
  // same index; keys next to each other are all handled in one pass.
  HKEY root = create("Live");
  for (const char* n : {"old1", "keep1", "old2", "old3", "keep2"}) reg->closeKey(create(n, KEY_READ, root));
  char name[32];
  // The listing is sorted: keep1, keep2, old1, old2, old3. The index rises to 2 and stays there
  // while three keys are deleted, each deletion moving the next key down into place. Stepping on
  // after deleting old1 would skip old2.
  uint32_t index = 0;
  for (;;) {
    uint32_t size = sizeof name;
    LSTATUS rc = reg->enumKey(root, index, name, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    if (std::strncmp(name, "old", 3) == 0) {
      ASSERT_EQ(reg->deleteTree(root, name), ERROR_SUCCESS);
    } else {
      ++index;
    }
  }
  EXPECT_EQ(subkeys(root), (std::vector<std::string>{"keep1", "keep2"}));
}

// Handles to a deleted key stay open but answer ERROR_KEY_DELETED, until they are closed.
// deleteKey takes only a key without subkeys, while deleteTree takes the whole branch.
TEST_F(RegistryTest, DeletingInvalidatesHandlesAndRefusesKeysWithSubkeys) {
  HKEY profile = create("Q\\Old");
  HKEY wireless = create("Q\\Old\\Wireless");
  HKEY config = create("Q\\Old\\Wireless\\Configuration1");
  ASSERT_EQ(setDword(config, "Key", 1), ERROR_SUCCESS);
  EXPECT_EQ(reg->deleteKey(HKEY_USERS, "Q\\Old"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(dword(config, "Key"), 1) << "a refused delete changes nothing";
  ASSERT_EQ(reg->deleteKey(profile, "Wireless\\Configuration1"), ERROR_SUCCESS);
  EXPECT_EQ(dword(config, "Key"), -1);
  uint32_t size = 4;
  uint8_t b[4];
  // Asked directly because dword() turns any failure into -1 and would hide which error it was.
  EXPECT_EQ(reg->queryValue(config, "Key", nullptr, b, &size), ERROR_KEY_DELETED);
  ASSERT_EQ(reg->deleteTree(HKEY_USERS, "Q\\Old"), ERROR_SUCCESS);
  // Both the key named in deleteTree and the one below it are gone, so reads and writes through
  // either handle fail alike.
  for (HKEY h : {profile, wireless}) {
    EXPECT_EQ(setDword(h, "x", 1), ERROR_KEY_DELETED);
    HKEY child = 0;
    EXPECT_EQ(reg->createKey(h, "c", KEY_READ, &child), ERROR_KEY_DELETED);
    char name[8];
    uint32_t n = sizeof name;
    EXPECT_EQ(reg->enumKey(h, 0, name, &n), ERROR_KEY_DELETED);
  }
  // A new key of the same name is a different key: the old handle stays dead.
  HKEY again = create("Q\\Old");
  ASSERT_EQ(setDword(again, "x", 1), ERROR_SUCCESS);
  EXPECT_EQ(setDword(profile, "x", 1), ERROR_KEY_DELETED);
  // A dead handle still has to be closed and can be; ERROR_KEY_DELETED concerns the key, not the
  // handle.
  EXPECT_EQ(reg->closeKey(profile), ERROR_SUCCESS);
  EXPECT_EQ(reg->closeKey(config), ERROR_SUCCESS);
  // The new key starts empty: the old subkeys do not come back with the name.
  EXPECT_EQ(subkeys(again).size(), 0u);
  reopen();
  EXPECT_EQ(reg->openKey(HKEY_USERS, "Q\\Old\\Wireless", KEY_READ, &again), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(reg->checkIntegrity());
}

// With an empty path the values and subkeys go but the key stays, so `k` remains usable while
// `deep`, a handle into the removed branch, is dead.
TEST_F(RegistryTest, DeleteTreeOfEmptyPathEmptiesTheKeyButKeepsIt) {
  HKEY k = create("T");
  ASSERT_EQ(setDword(k, "v", 1), ERROR_SUCCESS);
  HKEY deep = create("T\\a\\b\\c");
  ASSERT_EQ(reg->deleteTree(k, ""), ERROR_SUCCESS);
  EXPECT_EQ(dword(k, "v"), -1);
  EXPECT_TRUE(subkeys(k).empty());
  EXPECT_EQ(setDword(deep, "v", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(setDword(k, "v", 2), ERROR_SUCCESS);
  reopen();
  EXPECT_EQ(dword(openKey("T"), "v"), 2);
  EXPECT_TRUE(reg->checkIntegrity());
}

TEST_F(RegistryTest, CreateReportsCreatedOrOpenedAndBuildsIntermediateKeys) {
  bool created = false;
  HKEY k = 0;
  // The one call builds all three levels, and `created` speaks for the last of them.
  ASSERT_EQ(reg->createKey(HKEY_USERS, ".DEFAULT\\Software\\Quorvane", KEY_ALL_ACCESS, &k, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  // The different case finds the existing key, so nothing is created. `k` now stands for the
  // Software key, whose only child is listed next.
  ASSERT_EQ(reg->createKey(HKEY_USERS, ".default\\SOFTWARE", KEY_ALL_ACCESS, &k, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(subkeys(k), (std::vector<std::string>{"Quorvane"}));
  // `k` is parent and result at once, so each call goes one level further down.
  ASSERT_EQ(reg->createChildKey(k, "Quorvane", KEY_ALL_ACCESS, &k, &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  ASSERT_EQ(reg->createChildKey(k, "Home", KEY_ALL_ACCESS, &k, &created), ERROR_SUCCESS);
  EXPECT_TRUE(created);
  reopen();
  EXPECT_NE(openKey(".DEFAULT\\Software\\Quorvane\\Home"), 0u);
}

// The first block leaves its scope without a commit and must leave no trace; the second does
// similar work, commits, and must survive a reopen.
TEST_F(RegistryTest, TransactionCommitIsDurableAndRollbackRestoresEverything) {
  HKEY root = create("Tx");
  ASSERT_EQ(setDword(root, "Order", 1), ERROR_SUCCESS);
  HKEY doomed = create("Tx\\Old");
  ASSERT_EQ(setDword(doomed, "v", 9), ERROR_SUCCESS);
  {
    Registry::Transaction tx(*reg);
    ASSERT_TRUE(tx.ok());
    ASSERT_EQ(setDword(root, "Order", 2), ERROR_SUCCESS);
    ASSERT_EQ(reg->deleteTree(root, "Old"), ERROR_SUCCESS);
    HKEY fresh = create("Tx\\New");
    ASSERT_EQ(setDword(fresh, "v", 3), ERROR_SUCCESS);
    EXPECT_EQ(dword(root, "Order"), 2) << "the transaction sees its own changes";
    EXPECT_EQ(setDword(doomed, "v", 1), ERROR_KEY_DELETED);
    // Leaving the scope without commit rolls back.
    reg->closeKey(fresh);
  }
  EXPECT_EQ(dword(root, "Order"), 1);
  EXPECT_EQ(subkeys(root), (std::vector<std::string>{"Old"}));
  // This handle answered ERROR_KEY_DELETED inside the transaction. The rollback brought back the
  // same key, not a new one of that name, so the handle and the value 9 are valid again.
  EXPECT_EQ(dword(doomed, "v"), 9) << "a handle into a key whose deletion was undone works again";
  EXPECT_TRUE(reg->checkIntegrity());

  HKEY fresh = 0;
  {
    Registry::Transaction tx(*reg);
    ASSERT_EQ(reg->deleteTree(root, "Old"), ERROR_SUCCESS);
    // `fresh` is declared outside the block because the handle has to work after the commit too.
    fresh = create("Tx\\New");
    for (uint32_t i = 0; i < 25; ++i) ASSERT_EQ(setDword(fresh, "v" + std::to_string(i), i), ERROR_SUCCESS);
    ASSERT_EQ(tx.commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(dword(fresh, "v24"), 24);
  reopen();
  HKEY k = openKey("Tx\\New");
  for (uint32_t i = 0; i < 25; ++i) EXPECT_EQ(dword(k, "v" + std::to_string(i)), i);
  // The deletion was committed together with the new key, so "Old" must be gone as well.
  EXPECT_EQ(reg->openKey(HKEY_USERS, "Tx\\Old", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandleToKeyCreatedInRolledBackTransactionIsDead) {
  HKEY fresh = 0;
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  fresh = create("Ghost");
  ASSERT_EQ(reg->rollbackTransaction(), ERROR_SUCCESS);
  // The handle outlives the rollback but its key does not, so the answer is ERROR_KEY_DELETED and
  // not ERROR_INVALID_HANDLE.
  EXPECT_EQ(setDword(fresh, "v", 1), ERROR_KEY_DELETED);
  // The number the rolled-back key had is not given to a later key, so the dead
  // handle cannot come back to life on some other key.
  HKEY later = create("Later");
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  // An empty transaction rolled back after "Later" was made must neither revive the dead handle
  // nor harm `later`, whose key was created outside it.
  ASSERT_EQ(reg->rollbackTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(setDword(fresh, "v", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(setDword(later, "v", 1), ERROR_SUCCESS);
}

// Each begin needs one commit or rollback of its own, which ends the innermost open transaction.
// What an inner commit keeps still depends on the outer one.
TEST_F(RegistryTest, NestedTransactions) {
  HKEY k = create("N");
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "outer", 1), ERROR_SUCCESS);
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "inner", 1), ERROR_SUCCESS);
  ASSERT_EQ(reg->rollbackTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(dword(k, "inner"), -1) << "inner rollback undoes only the inner part";
  EXPECT_EQ(dword(k, "outer"), 1);
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "inner2", 1), ERROR_SUCCESS);
  ASSERT_EQ(reg->commitTransaction(), ERROR_SUCCESS);
  // The first commit ended the "inner2" level and this one ends the outer level. With three begins
  // matched by one rollback and two commits, the next commit has nothing to end.
  ASSERT_EQ(reg->commitTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(reg->commitTransaction(), ERROR_INVALID_PARAMETER) << "no transaction left";
  reopen();
  k = openKey("N", KEY_ALL_ACCESS);
  EXPECT_EQ(dword(k, "outer"), 1);
  EXPECT_EQ(dword(k, "inner2"), 1);
  EXPECT_EQ(dword(k, "inner"), -1);

  // An inner commit is still undone by the outer rollback.
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  {
    // The scoped Transaction nests inside one begun by hand; both count as levels of the same
    // stack.
    Registry::Transaction inner(*reg);
    ASSERT_EQ(setDword(k, "gone", 1), ERROR_SUCCESS);
    ASSERT_EQ(inner.commit(), ERROR_SUCCESS);
  }
  ASSERT_EQ(reg->rollbackTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(dword(k, "gone"), -1);
  // The reopen shows that the inner commit did not put "gone" into the store ahead of the outer
  // rollback.
  reopen();
  EXPECT_EQ(dword(openKey("N"), "gone"), -1);
}

// A write that fails must leave the old state in place, both for a single call and for a whole
// transaction.
TEST_F(RegistryTest, FailedWritesChangeNothing) {
  HKEY k = create("F");
  ASSERT_EQ(setDword(k, "v", 1), ERROR_SUCCESS);
  // Makes the next write fail, once. The fault is used up by that failure, which is why it is set
  // again before each call that should fail.
  reg->injectFault(1);
  EXPECT_EQ(setDword(k, "v", 2), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(dword(k, "v"), 1);
  reg->injectFault(1);
  HKEY sub = 5;
  EXPECT_EQ(reg->createKey(k, "a\\b", KEY_READ, &sub), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(sub, 0u);
  // The path had two levels, and neither may remain: a create that fails does not leave "a" behind
  // without "b".
  EXPECT_TRUE(subkeys(k).empty());

  // A failed step inside a transaction fails alone; the transaction goes on.
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "a", 1), ERROR_SUCCESS);
  reg->injectFault(1);
  EXPECT_EQ(reg->deleteValue(k, "v"), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(dword(k, "v"), 1);
  // A failed final commit undoes the whole transaction, in memory too.
  reg->injectFault(1);
  EXPECT_EQ(reg->commitTransaction(), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(dword(k, "a"), -1);
  // Also shows that the failed commit ended the transaction and used up the fault, since this
  // write succeeds with no rollback or reset before it.
  EXPECT_EQ(setDword(k, "b", 1), ERROR_SUCCESS) << "the registry works on after the failure";
  EXPECT_TRUE(reg->checkIntegrity());
  reopen();
  EXPECT_EQ(dword(openKey("F"), "a"), -1);
}

// While one thread has a transaction open, a read from another thread waits for its end and so
// cannot see a value from the middle of it.
TEST_F(RegistryTest, OtherThreadsWaitForAnOpenTransaction) {
  HKEY k = create("W");
  ASSERT_EQ(setDword(k, "v", 0), ERROR_SUCCESS);
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "v", 1), ERROR_SUCCESS);
  std::atomic<bool> calling{false};
  // Differs from the -1 that dword() gives on failure, so a reader that did not run can be told
  // from one that failed. It needs no atomic: the main thread reads it only after join().
  int64_t seen = -2;
  std::thread reader([&] {
    calling = true;
    seen = dword(k, "v");
  });
  while (!calling) std::this_thread::yield();
  // Had the reader not waited, it would most likely see one of these middle values.
  for (uint32_t i = 2; i <= 200; ++i) ASSERT_EQ(setDword(k, "v", i), ERROR_SUCCESS);
  EXPECT_EQ(reg->commitTransaction(), ERROR_SUCCESS);
  reader.join();
  // 200 is the last value set before the commit.
  EXPECT_EQ(seen, 200);
  // Another thread cannot end this thread's transaction.
  ASSERT_EQ(reg->beginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(setDword(k, "v", 300), ERROR_SUCCESS);
  LSTATUS foreign = ERROR_SUCCESS;
  // The thread is joined before this one commits, so the foreign rollback must return at once with
  // an error. If it waited for the transaction to end, the join would not finish.
  std::thread([&] { foreign = reg->rollbackTransaction(); }).join();
  EXPECT_EQ(foreign, ERROR_INVALID_PARAMETER);
  // Succeeds because the foreign call left the transaction open and its change in place.
  EXPECT_EQ(reg->commitTransaction(), ERROR_SUCCESS);
  EXPECT_EQ(dword(k, "v"), 300);
}

// Each thread writes to a key of its own, so the final values are known, while all of them share
// one registry and list the same root.
TEST_F(RegistryTest, ManyThreadsWriteAndReadSafely) {
  constexpr int kThreads = 4, kRounds = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it while the thread runs; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      HKEY k = 0;
      ASSERT_EQ(reg->createKey(HKEY_USERS, "M\\t" + std::to_string(t), KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
      for (uint32_t i = 0; i < kRounds; ++i) {
        ASSERT_EQ(setDword(k, "v" + std::to_string(i % 7), i), ERROR_SUCCESS);
        ASSERT_EQ(dword(k, "v" + std::to_string(i % 7)), i);
        if (i % 10 == 0) {
          // Other threads' calls wait until this transaction ends, so it is kept to one write.
          Registry::Transaction tx(*reg);
          ASSERT_EQ(setDword(k, "tx", i), ERROR_SUCCESS);
          ASSERT_EQ(tx.commit(), ERROR_SUCCESS);
        }
        subkeys(HKEY_USERS);
      }
      reg->closeKey(k);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(reg->checkIntegrity());
  reopen();
  for (int t = 0; t < kThreads; ++t) {
    HKEY k = openKey("M\\t" + std::to_string(t));
    // The transaction runs when i is a multiple of 10, and the last such i below 100 is 90.
    EXPECT_EQ(dword(k, "tx"), 90);
    // "v1" is written when i % 7 is 1, the last time at i = 99, as 99 = 14 * 7 + 1.
    EXPECT_EQ(dword(k, "v1"), 99);
  }
}

// open fails with a distinct code for a missing directory and for a file that is not a store, and
// leaves `reg` empty in both cases.
TEST(RegistryOpen, RefusesMissingDirectoryAndForeignFile) {
  TempMachineDir dir;
  std::unique_ptr<Registry> reg;
  EXPECT_EQ(Registry::open(dir.file("absent"), reg), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(reg);
  {
    std::ofstream(dir.file("registry.db")) << "this is not a database, just some text that is long enough";
  }
  EXPECT_EQ(Registry::open(dir.path(), reg), ERROR_BADDB);
  EXPECT_FALSE(reg);
}

TEST(RegistryOpen, StoreFilesAreOwnerOnly) {
  TempMachineDir dir;
  std::unique_ptr<Registry> reg;
  ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
  HKEY k = 0;
  // A write comes first so that the journal file exists when its mode is checked, with the
  // registry still open.
  ASSERT_EQ(reg->createKey(HKEY_USERS, "x", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  for (const char* f : {"registry.db", "registry.db-wal"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(f).c_str(), &st), 0) << f;
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
}

// What each step of a store's life costs in disk flushes. A new store is built aside and
// flushed once; a commit flushes the journal (and, first in a process, the directory that
// holds it); closing folds nothing back; a value written over with itself is no write.
TEST(RegistryFlushes, EachStepFlushesOnlyWhatMakesItDurable) {
  TempMachineDir dir;
  std::unique_ptr<Registry> reg;
  HKEY k = 0;
  auto setDword = [&](const char* name, uint32_t v) {
    ASSERT_EQ(reg->setValue(k, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4), ERROR_SUCCESS);
  };
  // Creating "P" again finds the existing key and writes nothing, so the reopen step can cost no
  // flush.
  auto open = [&] {
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
    ASSERT_EQ(reg->createKey(HKEY_USERS, "P", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  };
  auto close = [&] {
    reg->closeKey(k);
    reg.reset();
  };
  // The steps form a sequence, each working on the store and handle left by the one before, so
  // they cannot be reordered or run alone. `flushes` is the cost of that step only.
  const struct {
    const char* step;
    std::function<void()> run;
    uint64_t flushes;
  } steps[] = {
      {"open a new store", [&] { ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS); }, 1},
      {"first commit of the process",
       [&] { ASSERT_EQ(reg->createKey(HKEY_USERS, "P", KEY_ALL_ACCESS, &k), ERROR_SUCCESS); }, 2},
      {"one value", [&] { setDword("a", 1); }, 1},
      {"nine values in one transaction",
       [&] {
         // The values are flushed together at the commit: one flush for nine values, as much as
         // the single value before cost.
         Registry::Transaction tx(*reg);
         for (uint32_t i = 0; i < 9; ++i) setDword(("t" + std::to_string(i)).c_str(), i);
         ASSERT_EQ(tx.commit(), ERROR_SUCCESS);
       },
       1},
      {"close", close, 0},
      {"reopen", open, 0},
      {"the same values again",
       [&] {
         // Exactly the values already stored, so even the commit has nothing to make durable.
         Registry::Transaction tx(*reg);
         setDword("a", 1);
         for (uint32_t i = 0; i < 9; ++i) setDword(("t" + std::to_string(i)).c_str(), i);
         ASSERT_EQ(tx.commit(), ERROR_SUCCESS);
       },
       0},
      {"a changed value, first commit of this opening", [&] { setDword("a", 2); }, 2},
      {"close again", close, 0},
  };
  for (const auto& s : steps) {
    // The counter keeps running, so the cost of a step is the difference across it.
    const uint64_t before = diskFlushes();
    s.run();
    EXPECT_EQ(diskFlushes() - before, s.flushes) << s.step;
  }
  // The last step closed the store, so this opens it again and gives `k` a valid handle, outside
  // the counting.
  open();
  uint32_t v = 0, size = 4;
  ASSERT_EQ(reg->queryValue(k, "a", nullptr, reinterpret_cast<uint8_t*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  // `size` can be used again as it is: the query before set it to 4, the length of a DWORD.
  ASSERT_EQ(reg->queryValue(k, "t8", nullptr, reinterpret_cast<uint8_t*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 8u);
  EXPECT_TRUE(reg->checkIntegrity());
}

// A new store only ever shows up whole under its name: nothing of the build is left
// beside it, and an empty file left by an interrupted start is still made into a store.
TEST(RegistryOpen, NewStoreLeavesNoScratchFilesAndEmptyFileBecomesAStore) {
  for (bool leftoverEmptyFile : {false, true}) {
    TempMachineDir dir;
    // The temporary stream creates the file with nothing in it and closes it at the end of the
    // statement, before the registry is opened.
    if (leftoverEmptyFile) std::ofstream(dir.file("registry.db")).flush();
    std::unique_ptr<Registry> reg;
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS) << leftoverEmptyFile;
    HKEY k = 0;
    ASSERT_EQ(reg->createKey(HKEY_USERS, "x", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    reg->closeKey(k);
    // The store is closed before the directory is listed, so whatever is found there is what a
    // finished process would leave.
    reg.reset();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "registry.db" || name == "registry.db-wal" || name == "registry.db-shm")
          << name << " left beside the store (" << leftoverEmptyFile << ")";
    }
    // Opening a second time and finding "x" shows that the store is complete, whether it started
    // from no file or from an empty one.
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
    EXPECT_EQ(reg->openKey(HKEY_USERS, "x", KEY_READ, &k), ERROR_SUCCESS) << leftoverEmptyFile;
    EXPECT_TRUE(reg->checkIntegrity());
  }
}

}  // namespace
}  // namespace qrv::platform
