// Saving the editor's record: orders settled by kind, replacement and rename in one
// transaction, the active marker following a rename, and a save interrupted at every
// registry step leaving the profile stored before exactly as it was.

#include "tests/profiles/store_fixture.h"

namespace qrv::profiles::test {
namespace {

// Adds a record builder and a reader of value names to the store fixture. googletest makes a new
// fixture object for each test, so nothing one test saves is there for the next.
class SaveTest : public StoreTest {
 protected:
  // A new record for adapter `a` with a fixed address and, for wireless, WEP on "home".
  ProfileRecord newRecord(const std::string& name, const netconfig::AdapterEntry& a) {
    ProfileRecord r;
    r.name = name;
    r.editMode = kEditNew;
    // The adapter entry is copied whole first and the lines below overwrite parts of it; the other
    // way round the copy would wipe them. Its wireless flag comes along, so the same builder gives
    // a wired record for lan().
    r.wireless = a;
    r.wireless.ssid = "home";
    r.wireless.networkType = 1;
    r.wireless.frequencyKHz = 2462000;
    r.wireless.privacy = 1;
    r.wireless.encryption = 1;
    r.wireless.keyIndex = 1;
    r.wireless.keyData = "1A2B3C4D5E";
    r.autoSwitch = 1;
    r.tcpip.ip = ip("192.168.0.1");
    r.tcpip.subnet = ip("255.255.255.0");
    r.tcpip.printer = "Office Color";
    return r;
  }
  std::vector<std::string> valueNames(const std::string& key) {
    std::vector<std::string> names;
    HKEY k = 0;
    reg->openKey(HKEY_USERS, std::string(kRootKeyPath) + "\\" + key, KEY_READ, &k);
    for (uint32_t i = 0;; ++i) {
      char n[64];
      uint32_t size = sizeof n;
      if (reg->enumValue(k, i, n, &size, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(n, size);
    }
    reg->closeKey(k);
    return names;
  }
};

TEST_F(SaveTest, OrdersBySaveKind) {
  struct Case {
    const char* what;
    bool wireless;
    bool isNew;
    uint32_t constructAdhoc;
    uint32_t dhcpIp;
    int32_t orderBefore;
    int32_t orderAfter;
  } cases[] = {
      {"new ordered wireless goes last", true, true, 0, 0, 0, 8},
      {"new ad hoc builder is not ordered", true, true, 1, 0, 0, -1},
      {"new wired DHCP is not ordered", false, true, 0, 1, 0, -1},
      {"new wired fixed goes last of its kind", false, true, 0, 0, 0, 3},
      {"edited keeps its order", true, false, 0, 0, 4, 4},
      {"edited into ordered goes last", true, false, 0, 0, -1, 8},
      {"edited into an ad hoc builder leaves the order", true, false, 1, 0, 4, -1},
      {"edited wired into DHCP", false, false, 0, 1, 2, -1},
  };
  // Each case begins with two stored profiles, a wireless one at order 7 and a wired one at order
  // 2. Orders are counted per kind, so going last means 7 + 1 = 8 for wireless and 2 + 1 = 3 for
  // wired. Deleting the root key first removes the "p" saved by the case before, which could
  // otherwise raise the highest order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg->deleteTree(HKEY_USERS, kRootKeyPath);
    Values w = wirelessProfile();
    w["Order"] = dw(7);
    put("w7", w);
    Values e = wiredProfile();
    e["Order"] = dw(2);
    put("e2", e);
    ProfileRecord r = newRecord("p", c.wireless ? wlan() : lan());
    r.editMode = c.isNew ? kEditNew : kEditExisting;
    r.previousName = c.isNew ? "" : "p";
    // No key "p" is stored at this point even in the edited cases, so the order an edit keeps can
    // only come from the record: 4 stays 4, while -1 counts as unordered and gets the next place,
    // 8.
    r.order = c.orderBefore;
    r.wireless.constructAdhoc = c.constructAdhoc;
    r.tcpip.dhcpIp = c.dhcpIp;
    ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
    EXPECT_EQ(r.order, c.orderAfter);
    EXPECT_EQ(store->readOrder("p"), c.orderAfter);
  }
}

TEST_F(SaveTest, TheKeyHoldsExactlyTheValuesOfItsKind) {
  Values stale = wirelessProfile();
  stale["Leftover"] = dw(1);
  put("home", stale);  // replaced: the user agreed to overwrite it
  // The record is marked as new although the key exists, so save has to replace the key rather
  // than merge into it; a merge would let Leftover survive.
  ProfileRecord r = newRecord("home", wlan());
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  // The comparison is by position, and the names come back in alphabetical order without regard to
  // case: Dns2 stands before DSConfig because n sorts before s. A new value must be added at its
  // sorted place.
  const std::vector<std::string> wireless = {"802.11NIC", "80211mode", "Auth",   "ConstructAdhoc", "DHCPDNS",
                                             "DHCPIP",    "Dns1",      "Dns2",   "DSConfig",       "Encryption",
                                             "Gateway",   "IBSS",      "Ip",     "Key",            "KeyData",
                                             "Order",     "Printer",   "Privacy", "ProfileVer",    "SSID",
                                             "Subnet",    "Switch"};
  EXPECT_EQ(valueNames("home"), wireless);
  EXPECT_EQ(raw("home", "ProfileVer")->bytes, std::string("3.0\0", 4));
  EXPECT_EQ(raw("home", "SSID")->bytes, std::string("home\0", 5));
  EXPECT_EQ(raw("home", "Printer")->bytes, "Office Color") << "written without a NUL";
  EXPECT_EQ(raw("home", "Ip")->bytes, std::string("\xC0\xA8\x00\x01", 4));

  // newRecord fills in the SSID and WEP key for lan() too, so the eleven names below also prove
  // that save drops the wireless fields of a wired record.
  ProfileRecord wired = newRecord("lan", lan());
  ASSERT_EQ(store->save(wired), ProfileStore::SaveResult::saved);
  const std::vector<std::string> wiredNames = {"802.11NIC", "DHCPDNS", "DHCPIP", "Dns1",   "Dns2",   "Gateway",
                                               "Ip",        "Order",   "Printer", "ProfileVer", "Subnet"};
  EXPECT_EQ(valueNames("lan"), wiredNames);

  ProfileRecord back;
  ASSERT_EQ(store->readForApply("home", wlan(), back), 0);
  EXPECT_EQ(back.wireless.keyData.get(), "1A2B3C4D5E");
  EXPECT_EQ(back.tcpip.printer, "Office Color");
}

TEST_F(SaveTest, RenameLeavesOnlyTheNewKeyInTheOldPlaceAndMovesTheMarker) {
  ProfileRecord r = newRecord("home", wlan());
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  store->markers().writeActive("home");
  const int32_t order = r.order;
  EXPECT_EQ(order, 0) << "no root key before the first save";
  // Two ways for an adapter to refer to the old name are set up: wlan() by its profileName and the
  // third entry only by lastAppliedName. Either match must clear profileName, even the unrelated
  // "other".
  wlan().profileName = "home";
  adapters[2].lastAppliedName = "home";
  adapters[2].profileName = "other";

  r.editMode = kEditExisting | kEditActive;
  r.previousName = "home";
  r.name = "house";
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  EXPECT_EQ(store->readOrder("home"), -1);
  EXPECT_EQ(store->readOrder("house"), order) << "same place in the list";
  std::string active;
  ASSERT_TRUE(store->markers().readActive(active));
  EXPECT_EQ(active, "house");
  EXPECT_TRUE(wlan().profileName.empty()) << "the previous name is forgotten";
  EXPECT_TRUE(adapters[2].profileName.empty()) << "also where it was the last applied";

  // Without the active flag the marker stays where it is.
  r.editMode = kEditExisting;
  // Key names ignore case, so this overwrites the same key and is not a rename: the trace below
  // has no renamed line for it, and the marker keeps the spelling "house".
  r.previousName = "house";
  r.name = "HOUSE";  // the same key in another spelling
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  ASSERT_TRUE(store->markers().readActive(active));
  EXPECT_EQ(active, "house");
  EXPECT_EQ(store->readOrder("house"), order);
  EXPECT_EQ(trace.channel("profiles"),
            (std::vector<std::string>{"profiles: saved \"home\" wireless order=0",
                                      "profiles: marker ActiveProfile80211 set \"home\"",
                                      "profiles: renamed \"home\" to \"house\"",
                                      "profiles: saved \"house\" wireless order=0",
                                      "profiles: marker ActiveProfile80211 set \"house\"",
                                      "profiles: saved \"HOUSE\" wireless order=0"}));
}

TEST_F(SaveTest, NamesThatCannotBeKeysAreRefusedWithoutAChange) {
  put("keep", wiredProfile());
  const std::string before = dump();
  // Thirty bytes is the longest name accepted, so 31 is the first length to fail. The backslash
  // would name a subkey of "a", and the name with a NUL needs its length given to keep all three
  // bytes.
  for (const std::string& name : {std::string(), std::string(31, 'x'), std::string("a\\keep"), std::string("a\0b", 3)}) {
    ProfileRecord r = newRecord(name, lan());
    EXPECT_EQ(store->save(r), ProfileStore::SaveResult::writeFailed) << name;
    EXPECT_EQ(dump(), before);
  }
  ProfileRecord thirty = newRecord(std::string(30, 'x'), lan());
  EXPECT_EQ(store->save(thirty), ProfileStore::SaveResult::saved);
}

TEST_F(SaveTest, ASaveInterruptedAtEachStepLeavesTheOldProfileWhole) {
  ProfileRecord r = newRecord("home", wlan());
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  store->markers().writeActive("home");
  const std::string before = dump();

  uint32_t step = 1;
  // The fault moves one registry step further each round, until it lies beyond the last step save
  // takes and the save goes through. The limit of 200 stops the loop should that never happen.
  for (;; ++step) {
    ASSERT_LT(step, 200u) << "the save never got through";
    // save can change the record it is given, such as its order, so every round edits a fresh
    // copy.
    ProfileRecord edit = r;
    edit.editMode = kEditExisting | kEditActive;
    edit.previousName = "home";
    edit.name = "house";
    edit.wireless.keyData = "5E4D3C2B1A";
    reg->injectFault(step);
    const ProfileStore::SaveResult result = store->save(edit);
    reg->injectFault(0);
    if (result == ProfileStore::SaveResult::saved) break;
    SCOPED_TRACE("fault at step " + std::to_string(step));
    EXPECT_EQ(dump(), before);
    ASSERT_TRUE(reg->checkIntegrity());
    // Nothing half-done is left for the next start either.
    reg.reset();
    ASSERT_EQ(Registry::open(dir.path(), reg), ERROR_SUCCESS);
    // The earlier store was built on the registry that has just been closed, so a new one is built
    // on the reopened registry. It has no trace and no adapters, so the rounds after the first
    // failure also run save without them.
    store = std::make_unique<ProfileStore>(ProfileStore::Ports{.registry = *reg, .protection = *protection,
                                                                .trace = nullptr, .adapters = {},
                                                                .manualSwitch = nullptr, .messageText = {}});
    EXPECT_EQ(dump(), before);
  }
  EXPECT_GT(step, 1u) << "the first durable step failed and the save still succeeded";
  EXPECT_EQ(store->readOrder("home"), -1);
  std::string active;
  store->markers().readActive(active);
  EXPECT_EQ(active, "house");
}

}  // namespace
}  // namespace qrv::profiles::test

namespace qrv::profiles::test {
namespace {

TEST_F(SaveTest, RenumberDeleteAndSwitch) {
  for (const auto& [name, order] : {std::pair{"A", 2u}, std::pair{"B", 5u}, std::pair{"C", 9u}}) {
    Values v = wirelessProfile();
    v["Order"] = dw(order);
    put(name, v);
  }
  // C moved up: the list is A, C, B, then an unordered builder and a row whose key went.
  Values builder = wirelessProfile();
  builder["ConstructAdhoc"] = dw(1);
  builder["Order"] = dw(0xFFFFFFFF);
  put("D", builder);
  // The position in this list decides the new number, not the old order: A, C and B become 0, 1
  // and 2 although C held 9 and B held 5. D is left out of the numbering and stays at -1.
  std::vector<ProfileStore::OrderRow> rows = {{"A", false, 2}, {"C", false, 9}, {"B", false, 5},
                                              {"D", true, -1}, {"gone", false, 4}};
  store->renumber(rows);
  EXPECT_EQ(store->readOrder("A"), 0);
  EXPECT_EQ(store->readOrder("C"), 1);
  EXPECT_EQ(store->readOrder("B"), 2);
  EXPECT_EQ(store->readOrder("D"), -1);
  EXPECT_EQ(rows[4].order, 4) << "a row whose key does not open keeps its order";
  EXPECT_EQ(rows[1].order, 1);

  // A failure in the middle leaves every order as it was stored.
  const std::string before = dump();
  // B and A change places, so rows[0] is now B, which holds 2 and would become 0 if the
  // renumbering went through.
  std::swap(rows[0], rows[2]);
  reg->injectFault(3);
  store->renumber(rows);
  reg->injectFault(0);
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(rows[0].order, 2) << "the rows keep their orders too";

  store->writeSwitch("A", 0);
  EXPECT_EQ(raw("A", "Switch")->bytes, std::string("\0\0\0\0", 4));
  store->writeSwitch("gone", 1);
  EXPECT_FALSE(raw("gone", "Switch"));
  put("A\\Wireless", {{"x", dw(1)}});
  EXPECT_TRUE(store->remove("A"));
  EXPECT_EQ(store->readOrder("A"), -1);
  EXPECT_FALSE(store->remove("A"));
  const std::vector<std::string> lines = trace.channel("profiles");
  // Comparing the whole channel shows that the failed renumbering, both writeSwitch calls and the
  // second remove add no trace line.
  EXPECT_EQ(lines, (std::vector<std::string>{"profiles: orders renumbered 4", "profiles: deleted \"A\""}));
}

}  // namespace
}  // namespace qrv::profiles::test
