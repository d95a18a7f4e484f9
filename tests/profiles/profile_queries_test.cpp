// The two markers and the searches of automatic switching over stored profiles.

#include "tests/profiles/store_fixture.h"

namespace qrv::profiles::test {
namespace {

// Runs the store's marker functions and searches against profiles written to the test registry.
// candidate() writes a profile that qualifies for automatic switching and then alters single
// values, so a test can show which value excludes it, and find() turns a search result into a name
// or "none". The adapters, the manual-switch setting and the markers are shared with the store, so
// a change to one of them affects the later searches of the same test.
class QueriesTest : public StoreTest {
 protected:
  // An eligible switching candidate with `order`, changed by `change`.
  void candidate(const std::string& name, uint32_t order, const Values& change = {}) {
    Values v = wirelessProfile();
    v["Order"] = dw(order);
    v["SSID"] = sz(name + "-net");
    // Applied last, so a change can also replace the order or the SSID set above.
    for (const auto& [n, x] : change) v[n] = x;
    put(name, v);
  }
  std::string find(int32_t threshold) {
    std::string out;
    return store->findSwitchCandidate(wlan(), out, threshold) ? out : "none";
  }
};

TEST_F(QueriesTest, MarkersReadInto31BytesAndAreWrittenWithoutANul) {
  ProfileMarkers& m = store->markers();
  std::string name;
  EXPECT_FALSE(m.readActive(name)) << "no root key";
  m.writeActive("home");
  // The stored bytes are the four letters alone, while readers also accept a value that ends in a
  // NUL, as the last step shows.
  EXPECT_EQ(raw("", "ActiveProfile80211")->bytes, "home");
  ASSERT_TRUE(m.readActive(name));
  EXPECT_EQ(name, "home");

  putRootValue("ActiveProfile80211", sz(std::string(31, 'a'), false));
  ASSERT_TRUE(m.readActive(name));
  EXPECT_EQ(name, std::string(31, 'a'));
  putRootValue("ActiveProfile80211", sz(std::string(32, 'a'), false));
  EXPECT_FALSE(m.readActive(name)) << "a longer value cannot be read";
  // A failed read also empties the name, so a caller does not go on with the previous one.
  EXPECT_EQ(name, "");
  putRootValue("CandidateProfile80211", sz("office", true));
  ASSERT_TRUE(m.readCandidate(name));
  EXPECT_EQ(name, "office");
}

TEST_F(QueriesTest, DemoteAndClear) {
  ProfileMarkers& m = store->markers();
  std::string name;
  putRootValue("CandidateProfile80211", sz("office", false));
  m.demoteActive();
  ASSERT_TRUE(m.readCandidate(name)) << "no active marker: the candidate stays";
  EXPECT_EQ(name, "office");

  m.writeActive("home");
  m.demoteActive();
  EXPECT_FALSE(m.readActive(name));
  ASSERT_TRUE(m.readCandidate(name));
  // The former active profile replaces "office" as the candidate, and the active marker is gone.
  EXPECT_EQ(name, "home");
  EXPECT_EQ(raw("", "CandidateProfile80211")->bytes, "home");

  m.writeActive("lab");
  reg->injectFault(2);  // the demotion's second step fails: both markers stay as they were
  m.demoteActive();
  // Disarmed before the reads below, so that they show the state the failed demotion left.
  reg->injectFault(0);
  ASSERT_TRUE(m.readActive(name));
  EXPECT_EQ(name, "lab");
  ASSERT_TRUE(m.readCandidate(name));
  EXPECT_EQ(name, "home");

  m.clearBoth();
  EXPECT_FALSE(m.readActive(name));
  EXPECT_FALSE(m.readCandidate(name));
  const std::vector<std::string> lines = trace.channel("profiles");
  // The last trace line shows that the candidate marker is cleared after the active one.
  EXPECT_EQ(lines.back(), "profiles: marker CandidateProfile80211 cleared");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "profiles: marker CandidateProfile80211 set \"home\""), lines.end());
}

TEST_F(QueriesTest, SwitchCandidatesInOrder) {
  candidate("three", 3);
  candidate("one", 1);
  candidate("seven", 7);
  // Read as a signed number this is -1, which is not above even the lowest threshold used here.
  candidate("unordered", 0xFFFFFFFF);
  // The unsuitable profiles get order 0, or 2 for one of them, so any that slipped through would
  // be found before "one" or "three".
  candidate("zero-switch", 0, {{"Switch", dw(0)}});
  {
    Values v = wirelessProfile();
    v["Order"] = dw(0);
    v.erase("Switch");  // every value must read
    put("no-switch", v);
  }
  candidate("builder", 0, {{"ConstructAdhoc", dw(1)}});
  candidate("builder-high-byte", 2, {{"ConstructAdhoc", dw(0x101)}});  // lowest byte 1
  candidate("band-a", 0, {{"80211mode", dw(2)}});
  candidate("wired", 0, {{"802.11NIC", dw(0)}});
  candidate("old", 0, {{"ProfileVer", sz("2.0")}});
  // A name of 31 bytes is one too long for a profile.
  candidate(std::string(31, 'l'), 0);
  wlan().supportedBands = kBandBitB | kBandBitG;

  // The search returns the smallest order above the threshold, so passing in the order just found
  // walks through the candidates: 1, 3, 7, then none.
  EXPECT_EQ(find(-1), "one");
  EXPECT_EQ(find(1), "three");
  EXPECT_EQ(find(3), "seven");
  EXPECT_EQ(find(7), "none");
  manualSwitch = 1;
  EXPECT_EQ(find(-1), "none") << "manual switching";
  manualSwitch = 0;

  // The band the adapter lacks is skipped; with it, the band-a profile (order 0) leads.
  wlan().supportedBands = 7;
  EXPECT_EQ(find(-1), "band-a");
  // Among equal orders the first enumerated stays best; a wireless kind value of 0x101 counts.
  candidate("a-first", 1, {{"802.11NIC", dw(0x101)}});
  // Threshold 0 leaves out band-a, whose order is 0. "a-first" and "one" share order 1, and
  // "a-first" is enumerated first.
  EXPECT_EQ(find(0), "a-first");
}

TEST_F(QueriesTest, SsidMatchesAndOffProfile) {
  candidate("home", 2);  // SSID "home-net"
  EXPECT_TRUE(store->ssidMatches("home-net", "home"));
  EXPECT_FALSE(store->ssidMatches("Home-net", "home")) << "case-sensitive";
  EXPECT_TRUE(store->ssidMatches("anything", "deleted")) << "a profile that is gone matches";
  Values noSsid = wirelessProfile();
  noSsid.erase("SSID");
  put("no-ssid", noSsid);
  // A profile without a readable SSID gives nothing to compare, so it counts as a match, like one
  // that is gone.
  EXPECT_TRUE(store->ssidMatches("anything", "no-ssid"));

  // Another adapter is judged by its own profile name, and the active marker plays no part. The
  // built-in one goes by the marker. Without a marker, it goes by its profile name in manual mode
  // and by the first switching candidate in automatic mode.
  struct Case {
    const char* what;
    uint32_t builtIn;
    uint32_t manual;
    const char* active;  // null: no marker
    const char* profileName;
    const char* ssid;
    bool off;
  } cases[] = {
      {"other adapter on its profile", 0, 1, "x", "home", "home-net", false},
      {"other adapter elsewhere", 0, 1, nullptr, "home", "cafe", true},
      {"other adapter without a profile", 0, 0, "home", "", "home-net", true},
      {"built-in on the active profile", 1, 1, "home", "", "home-net", false},
      {"built-in off the active profile", 1, 0, "home", "home", "cafe", true},
      {"built-in, manual, no marker: its profile name", 1, 1, nullptr, "home", "home-net", false},
      {"built-in, manual, no marker, no name", 1, 1, nullptr, "", "home-net", true},
      {"built-in, automatic, no marker: the first candidate", 1, 0, nullptr, "", "home-net", false},
      {"built-in, automatic, no marker, elsewhere", 1, 0, nullptr, "", "cafe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the marker of the row before, because a row with a null marker writes none.
    store->markers().clearBoth();
    if (c.active) store->markers().writeActive(c.active);
    manualSwitch = c.manual;
    wlan().builtIn = c.builtIn;
    wlan().profileName = c.profileName;
    wlan().ssid = c.ssid;
    EXPECT_EQ(store->isOffProfile(wlan()), c.off);
  }
  // "home" was the candidate the automatic rows relied on. With both profiles gone there is
  // nothing the adapter could be on.
  reg->deleteTree(HKEY_USERS, std::string(kRootKeyPath) + "\\home");
  reg->deleteTree(HKEY_USERS, std::string(kRootKeyPath) + "\\no-ssid");
  manualSwitch = 0;
  wlan().builtIn = 1;
  store->markers().clearBoth();
  EXPECT_TRUE(store->isOffProfile(wlan())) << "automatic mode without any candidate";
}

TEST_F(QueriesTest, WiredMatch) {
  auto wired = [&](const std::string& name, uint32_t order, const Values& change) {
    Values v = wiredProfile();
    v["Order"] = dw(order);
    for (const auto& [n, x] : change) v[n] = x;
    put(name, v);
  };
  // The adapter has the addresses of the baseline wired profile, so a profile matches unless a
  // changed value sets it apart.
  lan().connected = 1;
  lan().dhcp = 0;
  lan().dnsAuto = 0;
  lan().configuredIp = ip("10.20.0.30");
  lan().subnetMask = ip("255.255.255.0");
  lan().gateway = ip("10.20.0.1");
  lan().dnsServer = ip("10.20.0.2");

  wired("b-office", 4, {});
  wired("a-office-later", 9, {});
  // This profile and the next two have smaller orders than b-office, so a wrong match on one of
  // them would win and show.
  wired("c-other-dns", 1, {{"Dns1", dw(ip("8.8.8.8"))}});
  wired("d-dhcp", 0, {{"DHCPIP", dw(1)}});
  wired("e-no-ip", 0, {});
  {
    Values v = wiredProfile();
    v.erase("Ip");
    // Writes the profile again without Ip, replacing the first form.
    put("e-no-ip", v);
  }
  wired("f-dns-auto", 0, {{"DHCPDNS", dw(0x100)}});  // lowest byte 0 counts as fixed DNS
  lan().statusText = "stale";
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "f-dns-auto");
  // A match sets the status too, so the stale text is gone.
  EXPECT_EQ(lan().statusText.get(), "In use");

  reg->deleteTree(HKEY_USERS, std::string(kRootKeyPath) + "\\f-dns-auto");
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "b-office") << "the smaller order";

  // Two DHCP profiles that are not ordered: the one enumerated last wins.
  reg->deleteTree(HKEY_USERS, kRootKeyPath);
  wired("dhcp-a", 0xFFFFFFFF, {{"DHCPIP", dw(1)}, {"DHCPDNS", dw(1)}});
  wired("dhcp-b", 0xFFFFFFFF, {{"DHCPIP", dw(1)}, {"DHCPDNS", dw(1)}});
  // Enumerated after dhcp-b, it would win if it matched, but its fixed DNS does not fit an adapter
  // that gets DNS automatically.
  wired("dhcp-fixed-dns", 0xFFFFFFFF, {{"DHCPIP", dw(1)}, {"DHCPDNS", dw(0)}});
  lan().dhcp = 1;
  lan().dnsAuto = 1;
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "dhcp-b");

  lan().dnsAuto = 0;
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "dhcp-fixed-dns") << "fixed DNS: the profile's Dns1 is the adapter's";
  lan().dnsServer = ip("8.8.8.8");
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "") << "another fixed server: no match";
  // Without a match both texts are cleared, so the earlier profile does not stay on display.
  EXPECT_EQ(lan().statusText.get(), "");

  lan().connected = 0;
  lan().profileName = "kept";
  store->matchWiredProfile(lan());
  EXPECT_EQ(lan().profileName.get(), "kept") << "a disconnected adapter is left alone";
}

}  // namespace
}  // namespace qrv::profiles::test
