// The scenario's stored profiles, options and markers: written at a machine directory's
// first start only, never over what is stored, read back through the store, and
// refused with a message naming the line and key when they do not make sense.

#include "sim/scenario_parser.h"
#include "sim/scenario_seed.h"
#include "tests/profiles/store_fixture.h"

namespace qrv::profiles::test {
namespace {

// Turns a scenario into stored values with the same registry, key and trace the fixture's store
// uses, so a test can write through the seed and read through the store.
class SeedTest : public StoreTest {
 protected:
  sim::Scenario load(const std::string& text) {
    sim::Scenario s;
    std::string error;
    // load and loadFile return a value, which rules out the ASSERT macros here; a parse failure is
    // recorded and the test goes on with whatever the scenario holds.
    EXPECT_TRUE(sim::ScenarioParser::parse(text, "t.toml", s, error)) << error;
    return s;
  }
  sim::Scenario loadFile(const std::string& name) {
    sim::Scenario s;
    std::string error;
    EXPECT_TRUE(sim::ScenarioParser::loadFile(std::string(QRV_SCENARIOS) + "/" + name, s, error)) << error;
    return s;
  }
  void write(const sim::Scenario& s) { sim::writeStored(s.stored, *reg, protection.get(), trace); }
  // Gives the message number of readForApply, with 0 for a profile that can be applied. It reads
  // for the wireless adapter, so a wired profile gives 62.
  int applyMessage(const std::string& name) {
    ProfileRecord r;
    return store->readForApply(name, wlan(), r);
  }
};

TEST_F(SeedTest, StoredProfilesReadBackThroughTheStore) {
  write(loadFile("stored_profiles.toml"));
  wlan().supportedBands = kBandBitB | kBandBitG;
  ProfileRecord r;
  ASSERT_EQ(store->readForApply("Office", wlan(), r), 0);
  EXPECT_EQ(r.wireless.keyData.get(), "quorvane-office-2006");
  EXPECT_NE(raw("Office", "KeyData")->bytes.substr(0, 4), "quor") << "sealed, not plain";
  EXPECT_EQ(r.wireless.frequencyKHz, 2412000u);
  EXPECT_EQ(ipv4DwordText(r.tcpip.ip), "10.20.0.40");
  EXPECT_EQ(r.tcpip.dhcpDns, 0u);

  // The switching order of the stored profiles.
  std::string name;
  // The last argument is an order the candidate must lie above, and -1 starts from the beginning.
  // Passing 2 steps over the profile at 3 and finds the one at 4, passing 4 finds the one at 5,
  // and above 5 there is nothing.
  EXPECT_TRUE(store->findSwitchCandidate(wlan(), name, -1));
  EXPECT_EQ(name, "Office");
  store->findSwitchCandidate(wlan(), name, 1);
  EXPECT_EQ(name, "Home");
  store->findSwitchCandidate(wlan(), name, 2);
  EXPECT_EQ(name, "사무실 무선") << "Cafe (3) takes no part in switching";
  store->findSwitchCandidate(wlan(), name, 4);
  EXPECT_EQ(name, "A name of exactly thirty bytes") << "the 31-byte name is no profile";
  EXPECT_FALSE(store->findSwitchCandidate(wlan(), name, 5));

  EXPECT_EQ(store->readOrder("Peer builder"), -1);
  EXPECT_EQ(store->readOrder("Office DHCP"), -1);
  EXPECT_EQ(store->readOrder("Office fixed"), 1);
  EXPECT_EQ(store->nextOrder(1), 6u) << "the 31-byte name is never counted, the old layout neither";
  ListValues l;
  EXPECT_EQ(store->readForList("Old home", 1, l), ListRead::previousLayout);
  EXPECT_EQ(raw("Old home\\Wireless\\Configuration1", "Key")->bytes, std::string("abcde\0", 6));

  ASSERT_TRUE(store->markers().readActive(name));
  EXPECT_EQ(name, "Office");
  EXPECT_EQ(raw("", "ManualSwitch")->bytes, std::string("\0\0\0\0", 4));
  EXPECT_EQ(raw("", "DisablePopup")->bytes, std::string("\0\0\0\0", 4));
  // The start of the key text is looked for in the lines of every channel, so neither seeding nor
  // reading may log it.
  for (const std::string& line : trace.lines()) EXPECT_EQ(line.find("quorvane-office"), std::string::npos);
}

TEST_F(SeedTest, EachDamageIsFoundByTheApplyChecks) {
  write(loadFile("damaged_profiles.toml"));
  wlan().supportedBands = kBandBitB | kBandBitG;
  // Each name is a profile in the scenario file and the number is what readForApply must return
  // for it. "Plain key" returns 0: a KeyData stored unsealed is still accepted. "Band a" gives 57
  // because the adapter was limited to bands b and g above.
  const std::pair<const char*, int> cases[] = {
      {"No kind", 11},     {"Wired on wireless", 62}, {"No SSID", 11},    {"No ConstructAdhoc", 11},
      {"No IBSS", 11},     {"No band", 11},           {"Band a", 57},     {"No key", 11},
      {"No address", 11},  {"Plain key", 0},          {"Odd values", 62},
  };
  for (const auto& [name, message] : cases) EXPECT_EQ(applyMessage(name), message) << name << "\n" << trace.channel("sim").back();
  EXPECT_EQ(raw("Plain key", "KeyData")->bytes, "0102030405");
  EXPECT_EQ(store->readOrder("Odd values"), -1) << "an 8-byte Order cannot be read";
}

TEST_F(SeedTest, FirstStartOnlyAndNeverOverAStoredValue) {
  const std::string text = R"(
[stored]
active_profile = "Home"
[stored.options]
scheme = -3
[[stored.profiles]]
name = "Home"
kind = "wireless"
ssid = "home"
[[stored.profiles]]
name = "Lan"
kind = "wired"
)";
  // The user's own profile of the same name and an option the user changed stay.
  Values mine = wiredProfile();
  // The name differs from the scenario's "Home" only in case, so the seed has to match key names
  // without regard to case to notice it.
  put("HOME", mine);
  putRootValue("Scheme", dw(4));
  const sim::Scenario s = load(text);
  write(s);
  EXPECT_EQ(raw("Home", "802.11NIC")->bytes, std::string("\0\0\0\0", 4)) << "the stored wired profile stays";
  EXPECT_EQ(raw("", "Scheme")->bytes, std::string("\x04\0\0\0", 4));
  EXPECT_TRUE(raw("Lan", "Order"));
  // Of the four things to store, Lan and the active marker are written, while the Home profile and
  // the scheme option already exist and are counted as kept.
  EXPECT_EQ(trace.channel("sim").back(), "sim: stored values: profiles=1 keys=0 root values=1 kept=2");

  // A later start on the same directory writes nothing, even what the user deleted.
  reg->deleteTree(HKEY_USERS, kRootKeyPath);
  // The root key is gone by now, so what tells the seed that this is a later start has to be kept
  // somewhere outside it.
  write(s);
  EXPECT_EQ(dump(), "<no root>");
  EXPECT_EQ(trace.channel("sim").back(), "sim: stored values: not the first start here, the registry is kept as it is");
}

TEST_F(SeedTest, AFailedWriteLeavesNothing) {
  const sim::Scenario s = loadFile("stored_profiles.toml");
  // The steps lie at the start, a little later and far into the write, so both a barely begun and
  // a well advanced write must be undone.
  for (uint32_t step : {1u, 5u, 40u}) {
    reg->injectFault(step);
    write(s);
    reg->injectFault(0);
    EXPECT_EQ(dump(), "<no root>") << step;
  }
  // The three failed attempts must not count as the first start, or this write would be skipped.
  write(s);
  EXPECT_TRUE(raw("Office", "Order"));
}

TEST_F(SeedTest, TheDefaultNotebookSeedsProfilesThatFitItsNetworks) {
  sim::Scenario s;
  std::string error;
  ASSERT_TRUE(sim::ScenarioParser::loadDefault(s, error)) << error;
  write(s);
  wlan().supportedBands = kBandBitB | kBandBitG;
  EXPECT_EQ(applyMessage("Office"), 0);
  EXPECT_EQ(applyMessage("Home WEP"), 0);
  ProfileRecord r;
  ASSERT_EQ(store->readForApply("Office LAN", lan(), r), 0);
  EXPECT_EQ(ipv4DwordText(r.tcpip.gateway), "10.20.0.1");
  ASSERT_EQ(store->readForApply("Home WEP", wlan(), r), 0);
  EXPECT_EQ(r.wireless.keyIndex, 1u);
  EXPECT_EQ(r.wireless.encryption, 1u);
}

TEST(SeedErrors, RefusedWithFileLineAndKey) {
  // A missing key is reported at the header of its table, and a key that is present but wrong at
  // its own line. Profile names are compared without regard to case, so "x" and "X" clash. C++
  // halves the backslashes and TOML keeps single-quoted text as it is, so the refused path reaches
  // the parser with two in a row, where one is the separator.
  const std::pair<std::string, std::string> cases[] = {
      {"[[stored.profiles]]\nkind = \"wired\"\n", "t.toml:1: key 'stored.profiles[0].name': missing"},
      {"[[stored.profiles]]\nname = 'a\\b'\nkind = \"wired\"\n",
       "t.toml:2: key 'stored.profiles[0].name': a profile name is a key name: not empty, no backslash"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wireless\"\n", "t.toml:1: key 'stored.profiles[0].ssid': missing"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wired\"\nssid = \"n\"\n",
       "t.toml:4: key 'stored.profiles[0].ssid': only a wireless profile has it"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wired\"\nomit = [\"SSID\"]\n",
       "t.toml:4: key 'stored.profiles[0].omit': \"SSID\" is not written for a wired profile"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wired\"\nomit = [\"Colour\"]\n",
       "t.toml:4: key 'stored.profiles[0].omit': \"Colour\" is not a value of a profile"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wired\"\n[[stored.profiles]]\nname = \"X\"\nkind = \"wired\"\n",
       "t.toml:5: key 'stored.profiles[1].name': profile \"X\" is stored twice"},
      {"[[stored.profiles]]\nname = \"x\"\nkind = \"wireless\"\nssid = \"n\"\nkey = \"" + std::string(32, 'k') + "\"\n",
       "t.toml:5: key 'stored.profiles[0].key': text longer than 31 bytes"},
      {"[[stored.keys]]\npath = 'a\\\\b'\n",
       "t.toml:2: key 'stored.keys[0].path': expected key names below the root key, separated by single backslashes"},
      {"[[stored.keys]]\npath = 'a'\nvalues = [{ name = \"v\", dword = 1, text = \"t\" }]\n",
       "t.toml:3: key 'stored.keys[0].values[0].name': give exactly one of dword, text and hex"},
      {"[stored.options]\nschema = 1\n", "t.toml:2: key 'stored.options.schema': unknown key"},
      {"[stored]\nactive = \"x\"\n", "t.toml:2: key 'stored.active': unknown key"},
  };
  for (const auto& [text, message] : cases) {
    sim::Scenario s;
    std::string error;
    EXPECT_FALSE(sim::ScenarioParser::parse(text, "t.toml", s, error)) << text;
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace qrv::profiles::test
