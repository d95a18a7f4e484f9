// The readers of a profile key: each value missing for each reader, the validity checks
// in their order, band support, orders, and KeyData in its protected, plain and
// tampered forms.

#include "tests/profiles/store_fixture.h"

namespace qrv::profiles::test {
namespace {

// The values the apply reader produced, as one comparable line.
std::string describeApply(int message, const ProfileRecord& r) {
  const netconfig::AdapterEntry& w = r.wireless;
  const TcpipSettings& t = r.tcpip;
  // Each field follows a name and '=', and the line ends in ';'. That lets a test look for
  // "printer=;" or "keydata= " and so prove that a text is empty, not just that it is present.
  return "msg=" + std::to_string(message) + " ds=" + std::to_string(w.frequencyKHz) + " privacy=" +
         std::to_string(w.privacy) + " auth=" + std::to_string(w.authMode) + " enc=" + std::to_string(w.encryption) +
         " key=" + std::to_string(w.keyIndex) + " keydata=" + w.keyData.get() + " dhcpip=" + std::to_string(t.dhcpIp) +
         " dhcpdns=" + std::to_string(t.dhcpDns) + " subnet=" + ipv4DwordText(t.subnet) + " gw=" +
         ipv4DwordText(t.gateway) + " dns1=" + ipv4DwordText(t.dns1) + " dns2=" + ipv4DwordText(t.dns2) +
         " printer=" + t.printer + ";";
}

std::string describeEdit(bool opened, const ProfileRecord& r) {
  const netconfig::AdapterEntry& w = r.wireless;
  // The editor's own fields come first and the rest is borrowed from describeApply. substr(5) cuts
  // off its "msg=0", five characters, and keeps the space after it as the separator.
  return std::string(opened ? "opened" : "not-opened") + " nic=" + std::to_string(w.wireless) + " order=" +
         std::to_string(r.order) + " switch=" + std::to_string(r.autoSwitch) + " ssid=" + w.ssid.get() +
         " construct=" + std::to_string(w.constructAdhoc) + " ibss=" + std::to_string(w.adHoc) + " band=" +
         std::to_string(w.networkType) + describeApply(0, r).substr(5);
}

std::string describeList(ListRead read, const ListValues& v) {
  // A profile that is not listed has no values worth comparing, so the line is this word alone.
  if (read != ListRead::listed) return "not-listed";
  // Auth is optional in the list's result, so a missing value shows as "none", where the other
  // readers give 0.
  return "order=" + std::to_string(v.order) + " auth=" + (v.auth ? std::to_string(*v.auth) : "none") +
         " switch=" + std::to_string(v.autoSwitch) + " dhcpip=" + std::to_string(v.dhcpIp) + " dhcpdns=" +
         std::to_string(v.dhcpDns) + " subnet=" + ipv4DwordText(v.subnet) + " gw=" + ipv4DwordText(v.gateway) +
         " dns1=" + ipv4DwordText(v.dns1) + ";";
}

// One value taken out of a complete profile and what each of the three readers makes of it. The
// three columns differ because applying refuses with message 11 where the editor still opens and
// falls back on the list entry, and the list leaves out the profile only for the values it depends
// on.
struct MissingCase {
  const char* value;
  bool wireless;
  const char* apply;   // a part of describeApply's line
  const char* edit;    // a part of describeEdit's line
  const char* list;    // a part of describeList's line
};

// The baseline profiles have other values everywhere, so each expectation can only
// come from the rule for the missing value.
const MissingCase kMissing[] = {
    {"802.11NIC", true, "msg=11", "nic=1", "not-listed"},
    {"Order", true, "msg=0", "order=5", "order=2130706432"},
    {"SSID", true, "msg=11", "ssid=from-entry", "not-listed"},
    {"ConstructAdhoc", true, "msg=11", "construct=1", "not-listed"},
    {"IBSS", true, "msg=11", "ibss=1", "not-listed"},
    {"80211mode", true, "msg=11", "band=1", "not-listed"},
    {"DSConfig", true, "ds=2462000", "ds=2462000", "order=3"},
    {"Privacy", true, "privacy=0", "privacy=0", "order=3"},
    {"Auth", true, "auth=0", "auth=0", "auth=none"},
    {"Encryption", true, "enc=0", "enc=0", "order=3"},
    {"Key", true, "key=0", "key=1", "order=3"},
    {"KeyData", true, "msg=11", "keydata= ", "order=3"},
    {"Switch", true, "msg=0", "switch=0", "switch=0"},
    {"DHCPIP", true, "dhcpip=1", "dhcpip=1", "dhcpip=1"},
    {"DHCPDNS", true, "dhcpdns=1", "dhcpdns=1", "dhcpdns=1"},
    {"Ip", true, "msg=11", "opened", "order=3"},
    {"Subnet", true, "subnet=0.0.0.0", "subnet=0.0.0.0", "subnet=0.0.0.0"},
    {"Gateway", true, "gw=0.0.0.0", "gw=0.0.0.0", "gw=0.0.0.0"},
    {"Dns1", true, "dns1=0.0.0.0", "dns1=0.0.0.0", "dns1=0.0.0.0"},
    {"Dns2", true, "dns2=0.0.0.0", "dns2=0.0.0.0", "order=3"},
    {"Printer", true, "printer=;", "printer=;", "order=3"},
    {"802.11NIC", false, "msg=11", "nic=0", "not-listed"},
    {"DHCPIP", false, "dhcpip=1", "dhcpip=1", "not-listed"},
    {"Ip", false, "msg=11", "opened", "not-listed"},
    {"DHCPDNS", false, "dhcpdns=1", "dhcpdns=1", "dhcpdns=1"},
    {"Subnet", false, "subnet=0.0.0.0", "subnet=0.0.0.0", "subnet=0.0.0.0"},
    {"Order", false, "msg=0", "order=5", "order=2130706432"},
};

// Writes the baseline profile without one value and passes it to the three readers in turn.
TEST_F(StoreTest, EachMissingValueForEachReader) {
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(std::string(c.value) + (c.wireless ? " wireless" : " wired"));
    Values v = c.wireless ? wirelessProfile() : wiredProfile();
    v["Auth"] = dw(3);  // so that the list's "none" and the readers' 0 show
    if (!c.wireless) v.erase("Auth");
    // Requires that the value was really there. A misspelt name in the table would otherwise test
    // a complete profile.
    ASSERT_EQ(v.erase(c.value), 1u);
    put("p", v);
    // The adapter is of the profile's kind, so message 11 comes from the missing value and not
    // from a mismatch of kinds.
    const netconfig::AdapterEntry& adapter = c.wireless ? wlan() : lan();

    ProfileRecord applied;
    const int message = store->readForApply("p", adapter, applied);
    // Only the named part of the line is checked, and a failure prints the whole line.
    EXPECT_NE(describeApply(message, applied).find(c.apply), std::string::npos) << describeApply(message, applied);

    // The entry differs from the stored profile, so a fallback can be recognised: without Order
    // the editor shows 5 from here, while the list shows 2130706432, which is 0x7F000000, the
    // bound that nextOrder does not count.
    ProfileListEntry entry{.name = "p", .order = 5, .ssid = "from-entry", .isWireless = c.wireless ? 1u : 0u,
                           .autoSwitch = 0, .unordered = 1, .bandOrIp = 1, .ibssOrGateway = 1};
    ProfileRecord edited;
    const bool opened = store->loadForEdit(entry, adapter, edited);
    EXPECT_NE(describeEdit(opened, edited).find(c.edit), std::string::npos) << describeEdit(opened, edited);

    ListValues listed;
    const ListRead read = store->readForList("p", c.wireless ? 1 : 0, listed);
    EXPECT_NE(describeList(read, listed).find(c.list), std::string::npos) << describeList(read, listed);
  }
}

// The counterpart to the missing values: a complete profile must come back from the readers
// unchanged, with no default covering a value.
TEST_F(StoreTest, CompleteProfilesReadWholeByEveryReader) {
  put("p", wirelessProfile());
  ProfileRecord r;
  ASSERT_EQ(store->readForApply("p", wlan(), r), 0);
  EXPECT_EQ(describeApply(0, r),
            "msg=0 ds=2437000 privacy=1 auth=4 enc=2 key=2 keydata=secret-psk dhcpip=0 dhcpdns=0 "
            "subnet=255.255.255.0 gw=10.20.0.1 dns1=10.20.0.2 dns2=10.20.0.3 printer=HP LaserJet 4250;");
  EXPECT_EQ(r.wireless.ssid.get(), "office");
  EXPECT_EQ(ipv4DwordText(r.tcpip.ip), "10.20.0.30");
  // The stored address bytes are the octets in order.
  EXPECT_EQ(raw("p", "Ip")->bytes, std::string("\x0A\x14\x00\x1E", 4));
  // The first octet is the lowest byte: 192 is C0, 168 is A8, then 00 and 01, which read from the
  // highest byte down is 0x0100A8C0.
  EXPECT_EQ(ip("192.168.0.1"), 0x0100A8C0u);
  EXPECT_EQ(ipv4DwordText(0x0100A8C0u), "192.168.0.1");

  ListValues l;
  ASSERT_EQ(store->readForList("p", 1, l), ListRead::listed);
  EXPECT_EQ(l.ssid, "office");
  EXPECT_EQ(l.band, 3u);
  EXPECT_EQ(l.autoSwitch, 1u);
  // The same profile asked for as a wired one is not listed, as the kind has to agree.
  EXPECT_EQ(store->readForList("p", 0, l), ListRead::notListed);
}

TEST_F(StoreTest, EditorLoadOnTheBuiltInAdapterFollowsTheActiveProfile) {
  put("p", wirelessProfile());
  ProfileListEntry entry{.name = "p", .order = 3, .ssid = "office", .isWireless = 1, .inUse = 1, .bandOrIp = 3};
  ProfileRecord r;
  ASSERT_TRUE(store->loadForEdit(entry, wlan(), r));
  // kEditActive needs both an entry in use and the built-in adapter. The next load repeats the
  // same entry with builtIn 0 and loses the flag.
  EXPECT_EQ(r.editMode, kEditExisting | kEditActive);
  // The editor's record keeps the name the profile was loaded under.
  EXPECT_EQ(r.previousName, "p");
  wlan().builtIn = 0;
  ASSERT_TRUE(store->loadForEdit(entry, wlan(), r));
  EXPECT_EQ(r.editMode, kEditExisting);
  entry.name = "gone";
  // Missing values still let the editor open, but a missing key does not.
  EXPECT_FALSE(store->loadForEdit(entry, wlan(), r));

  // Without DSConfig an 802.11a profile gets channel 36, for the editor and for applying.
  Values a = wirelessProfile();
  a["80211mode"] = dw(2);
  a.erase("DSConfig");
  put("band-a", a);
  entry = ProfileListEntry{.name = "band-a", .ssid = "office", .isWireless = 1, .bandOrIp = 2};
  ASSERT_TRUE(store->loadForEdit(entry, wlan(), r));
  EXPECT_EQ(r.wireless.frequencyKHz, 5180000u);
  ASSERT_EQ(store->readForApply("band-a", wlan(), r), 0);
  EXPECT_EQ(r.wireless.frequencyKHz, 5180000u);
}

// One profile with values removed and changed, one adapter, and the message expected from
// applying. Message -1 is not a result: it marks the row that asks for a profile that does not
// exist.
struct ValidityCase {
  const char* what;
  bool wirelessAdapter;
  uint32_t adapterBands;
  std::vector<const char*> remove;
  Values change;
  int message;
};

TEST_F(StoreTest, ValidityChecksInTheirOrder) {
  // The checks run in this order: profile kind readable (11), kind fits the adapter (62), network
  // values readable (11), band supported (57), KeyData where needed (11), Ip (11). Several rows
  // break two checks at once to show which comes first: band a on a b/g adapter without KeyData
  // and Ip gives 57, not 11. The adapter bands are bits: 5 is binary 101 and lacks bit 1 for band
  // b, 3 is 011 and lacks bit 2 for band g, and 7 has all three. KeyData is needed only when Key
  // and Encryption are both nonzero.
  const ValidityCase cases[] = {
      {"no key", true, 7, {}, {}, -1},
      {"802.11NIC missing before everything else", true, 7, {"802.11NIC", "SSID", "Ip"}, {}, 11},
      {"wired profile on a wireless adapter", true, 7, {"Ip"}, {{"802.11NIC", dw(0)}}, 62},
      {"wireless profile on a wired adapter", false, 0, {"Ip"}, {}, 62},
      {"a kind value of 2 fits no adapter", true, 7, {}, {{"802.11NIC", dw(2)}}, 62},
      {"SSID missing before the band", true, 2, {"SSID"}, {{"80211mode", dw(2)}}, 11},
      {"SSID longer than 32 bytes cannot be read", true, 7, {}, {{"SSID", sz(std::string(33, 's'))}}, 11},
      {"a number of more than 4 bytes cannot be read", true, 7, {}, {{"IBSS", bin("12345678")}}, 11},
      {"band a on a b/g adapter before KeyData and Ip", true, 6, {"KeyData", "Ip"}, {{"80211mode", dw(2)}}, 57},
      {"band 0 is no band", true, 7, {}, {{"80211mode", dw(0)}}, 57},
      {"band 4 is no band", true, 7, {}, {{"80211mode", dw(4)}}, 57},
      {"band b needs bit 1", true, 5, {}, {{"80211mode", dw(1)}}, 57},
      {"band g needs bit 2", true, 3, {}, {{"80211mode", dw(3)}}, 57},
      {"KeyData missing with Key and Encryption", true, 7, {"KeyData"}, {}, 11},
      {"KeyData missing with Key 0", true, 7, {"KeyData"}, {{"Key", dw(0)}}, 0},
      {"KeyData missing with Encryption 0", true, 7, {"KeyData"}, {{"Encryption", dw(0)}}, 0},
      {"Ip missing last", true, 7, {"Ip"}, {}, 11},
      {"a complete profile", true, 7, {}, {}, 0},
      {"band b on a b adapter", true, 2, {}, {{"80211mode", dw(1)}}, 0},
  };
  for (const ValidityCase& c : cases) {
    SCOPED_TRACE(c.what);
    Values v = wirelessProfile();
    // Removals come before changes, so a row could remove a value and still set it anew.
    for (const char* r : c.remove) v.erase(r);
    for (const auto& [n, x] : c.change) v[n] = x;
    put("p", v);
    // A new adapter for each row, with just the two fields the checks look at, so nothing carries
    // over from the row before.
    netconfig::AdapterEntry adapter;
    adapter.wireless = c.wirelessAdapter ? 1 : 0;
    adapter.supportedBands = c.adapterBands;
    ProfileRecord r;
    // The row marked -1 reads "absent" and expects 7, the message for a profile whose key does not
    // exist.
    EXPECT_EQ(store->readForApply(c.message == -1 ? "absent" : "p", adapter, r), c.message == -1 ? 7 : c.message);
  }
}

// The next order is one more than the largest order of the same kind that counts, and 1 if none
// does.
TEST_F(StoreTest, ReadOrderAndNextOrder) {
  struct Case {
    const char* what;
    std::vector<uint32_t> wireless;  // Order of each wireless profile
    std::vector<uint32_t> wired;
    uint32_t nextWireless;
  };
  // With wireless orders 2, 7 and 5 the result is 8, and the wired 40 plays no part. With
  // 0x7F000000 and 4 only the 4 counts, which gives 5. 0x7EFFFFFF is the largest order that counts
  // and gives 0x7F000000. 0xFFFFFFFF and 0x80000000 are negative as signed numbers and are passed
  // over.
  const Case cases[] = {
      {"none of the kind", {}, {9}, 1},
      {"largest plus one", {2, 7, 5}, {40}, 8},
      {"just below the bound counts", {0x7EFFFFFF}, {}, 0x7F000000},
      {"the bound itself does not", {0x7F000000, 4}, {}, 5},
      {"above the bound, not ordered and negative do not", {0x7F000001, 0xFFFFFFFF, 0x80000000}, {}, 1},
      {"zero", {0}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg->deleteTree(HKEY_USERS, kRootKeyPath);
    // One counter runs over both kinds, so the names stay distinct, and the first wireless profile
    // is "w0".
    int i = 0;
    for (uint32_t o : c.wireless) {
      Values v = wirelessProfile();
      v["Order"] = dw(o);
      put("w" + std::to_string(i++), v);
    }
    for (uint32_t o : c.wired) {
      Values v = wiredProfile();
      v["Order"] = dw(o);
      put("e" + std::to_string(i++), v);
    }
    EXPECT_EQ(store->nextOrder(1), c.nextWireless);
  }
  // The last row's profile is still there. Its order 0 has to be told apart from the -1 for a
  // profile that does not exist.
  EXPECT_EQ(store->readOrder("w0"), 0);
  EXPECT_EQ(store->readOrder("absent"), -1);

  // Keys that do not count: a name longer than 30 bytes, the previous layout, no Order.
  Values big = wirelessProfile();
  // 500 is far above the rest, so if one of the following keys counted by mistake, the next order
  // would be 501 or more.
  big["Order"] = dw(500);
  put(std::string(31, 'n'), big);
  Values old = big;
  old.erase("ProfileVer");
  put("old", old);
  Values otherVersion = big;
  otherVersion["ProfileVer"] = sz("2.0");
  put("v2", otherVersion);
  Values noOrder = wirelessProfile();
  noOrder.erase("Order");
  put("no-order", noOrder);
  // Only w0 with its order 0 counts, so the result is 0 + 1.
  EXPECT_EQ(store->nextOrder(1), 1u);
  put(std::string(30, 'n'), big);  // exactly 30 bytes is a profile name
  // With a name one byte shorter the same values count, and 500 + 1 is next.
  EXPECT_EQ(store->nextOrder(1), 501u);

  reg->deleteTree(HKEY_USERS, kRootKeyPath);
  // 0 is different from the 1 that an existing root key without ordered profiles gives.
  EXPECT_EQ(store->nextOrder(1), 0u) << "no root key";
}

// KeyData that cannot be unprotected is not an error: the reader takes the stored bytes as the key
// text. Such text ends at the first NUL and is held to 31 bytes, cut between characters.
TEST_F(StoreTest, KeyDataProtectedPlainOrTampered) {
  const std::string blob = sealed("secret-psk");
  std::string flipped = blob;
  // Flipping a single bit is enough to make unprotecting fail, and the value is then read as plain
  // bytes.
  flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
  struct Case {
    const char* what;
    std::string stored;
    std::string read;
  } cases[] = {
      {"protected", blob, "secret-psk"},
      {"plain, as earlier versions wrote it", "abcde", "abcde"},
      {"plain with a NUL", std::string("abc\0de", 6), "abc"},
      {"empty", "", ""},
      {"a protected value with one bit changed reads as its bytes", flipped, flipped.substr(0, flipped.find('\0'))},
      {"cut short", blob.substr(0, 20), blob.substr(0, 20).substr(0, blob.substr(0, 20).find('\0'))},
      {"longer than 31 bytes is cut", std::string(40, 'k'), std::string(31, 'k')},
      {"cut on a character boundary", std::string(30, 'k') + "\xED\x95\x9C", std::string(30, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Values v = wirelessProfile();
    // Stored as raw bytes with no NUL added, so the row alone decides where the text ends.
    v["KeyData"] = bin(c.stored);
    put("p", v);
    ProfileRecord r;
    // Message 0 in every row: even a tampered or cut value lets the profile be applied.
    ASSERT_EQ(store->readForApply("p", wlan(), r), 0);
    // The changed and shortened values are arbitrary bytes and may be longer than the field, so
    // the expected text gets the same 31-byte cut as the field.
    EXPECT_EQ(r.wireless.keyData.get(), cutUtf8(c.read, 31));
  }
}

// Follows a plain key through a load and a save without any edit: the editor's record holds the
// key as text, and save writes it in the protected form.
TEST_F(StoreTest, PlainKeyDataIsWrittenProtectedOnTheNextSave) {
  Values v = wirelessProfile();
  v["KeyData"] = bin("0123456789");
  put("old-key", v);
  ProfileListEntry entry{.name = "old-key", .order = 3, .ssid = "office", .isWireless = 1, .autoSwitch = 1,
                         .bandOrIp = 3};
  ProfileRecord r;
  ASSERT_TRUE(store->loadForEdit(entry, wlan(), r));
  EXPECT_EQ(r.wireless.keyData.get(), "0123456789");
  ASSERT_EQ(store->save(r), ProfileStore::SaveResult::saved);
  const std::string stored = raw("old-key", "KeyData")->bytes;
  // Shows that the plain text is no longer in the stored value. The next check shows that the
  // value is still the same key and not just different bytes.
  EXPECT_EQ(stored.find("0123456789"), std::string::npos);
  std::vector<uint8_t> plain;
  ASSERT_TRUE(protection->unprotect(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), plain));
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "0123456789");
  // Neither the load nor the save may write the key to the trace.
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find("0123456789"), std::string::npos) << line;
}

}  // namespace
}  // namespace qrv::profiles::test
