// IP support on a small notebook, on virtual time: the choice of the fitting profile, the
// required TCP/IP values, the clash of fixed addresses with another adapter, the run on
// its worker with the real TCP/IP configuration, and one adapter's requests while a run
// still works on it.

#include "engine/ip_support.h"

#include "platform/ipv4_dword.h"
#include "profiles/profile_key.h"
#include "tests/engine/apply_fixture.h"
#include "tests/engine/slow_page.h"

#include <gtest/gtest.h>

#include <optional>

namespace qrv::engine {
namespace {

using testing::ApplyRig;

// The result is unwrapped at once, so pass well-formed dotted addresses. The value has the same
// form as the address fields of the adapter entries and TcpipSettings, which lets the tests
// compare them directly.
uint32_t addr(const char* text) { return platform::ipv4DwordFromText(text).value(); }

/// "WLAN" and "LAN" on the LAN with the network "office" in range, management off and
/// IP support on.
std::string ipSupportNotebook() {
  return testing::twoAdapterNotebook("office").options("exclusive_mode = 0\nip_support_mode = 1");
}

/// A fixed-address wireless profile with every TCP/IP value; `extra` lines follow.
std::string fixedProfile(const std::string& name, const std::string& ssid, const std::string& extra = "") {
  // The leading newline and the table header end whatever came before, so profiles can be joined
  // with +. `extra` comes last and lands in this same table: it can add a key such as order, or an
  // omit list that takes out one of the values written above.
  return "\n[[stored.profiles]]\nname = \"" + name + "\"\nkind = \"wireless\"\nssid = \"" + ssid +
         "\"\ndhcp = false\nip = \"10.0.0.60\"\nsubnet = \"255.255.255.0\"\ngateway = \"10.0.0.1\"\n"
         "dns1 = \"10.0.0.2\"\ndns2 = \"10.0.0.3\"\nprinter = \"Office Laser\"\n" +
         extra;
}

/// A DHCP wireless profile; `extra` lines follow.
std::string dhcpProfile(const std::string& name, const std::string& ssid, const std::string& extra = "") {
  // No dhcp key and no addresses are written, so such a profile can be applied without the values
  // a fixed one needs. The choice tests use it to keep the required-value checks out of their way.
  return "\n[[stored.profiles]]\nname = \"" + name + "\"\nkind = \"wireless\"\nssid = \"" + ssid + "\"\n" + extra;
}

/// IP support over the apply rig's notebook, with the TCP/IP step and the reset of
/// another adapter recorded (or the rig's real TCP/IP configuration).
class IpRig {
 public:
  explicit IpRig(const std::string& profiles, bool realTcpip = false)
      : rig(ipSupportNotebook() + profiles),
        ip(IpSupport::Ports{
            .engine = rig.engine,
            .registry = *rig.d.book.registry,
            .clock = rig.d.book.clock,
            .trace = rig.d.book.trace,
            .applyTcpip = [this, realTcpip](AdapterEntry& a, const netconfig::TcpipSettings& s) {
              return realTcpip ? rig.tcpip->apply(a, s) : recordRun(a, s);
            },
            .resetToDhcp = [this](AdapterEntry& b) {
              resets.push_back(rig.d.table.indexOf(&b));
              return resetWorks;
            },
            .again = [this](AdapterEntry& a) { again.push_back(rig.d.table.indexOf(&a)); },
            .owner = 7,
            .keepAlive = {}}) {}
  ~IpRig() {
    release.set();
    ip.stop(platform::kInfinite);
  }

  AdapterEntry& wlan() { return rig.at(0); }
  AdapterEntry& eth() { return rig.at(1); }

  /// Puts the wireless adapter on `ssid` as another client would (infrastructure, g).
  void join(const std::string& ssid, uint32_t adHoc = 0, uint32_t networkType = 3) {
    // Only the entry's fields change; no radio or scenario event is involved. IP support makes its
    // choice from these three values, so a test can move the adapter while a run is still working.
    wlan().ssid = ssid;
    wlan().adHoc = adHoc;
    wlan().networkType = networkType;
  }
  /// `start` on this thread, then virtual time until the runs have ended.
  void startAndSettle() {
    ip.start(wlan());
    settle();
  }
  // Five seconds of virtual time, not a wait for the worker: with blockRuns set, a run is still
  // working when this returns.
  void settle() { rig.d.book.run(5000); }
  std::vector<std::string> statuses() { return rig.statusTexts(0); }

  // Stands in for the TCP/IP step. The call is recorded before the optional wait, so a test can
  // see a run that is still blocked. inRun counts the calls now inside and maxInRun keeps its
  // highest value, which stays at 1 if runs never overlap.
  int recordRun(AdapterEntry& a, const netconfig::TcpipSettings& s) {
    const int now = ++inRun;
    maxInRun = std::max(maxInRun.load(), now);
    runs.push_back({a.ssid.get(), a.applying.load(), s});
    if (blockRuns) release.wait(platform::kInfinite);
    --inRun;
    return 0;
  }

  // What the adapter and the settings looked like at the moment of the call. The SSID is copied
  // out, so a later join does not change an entry already recorded.
  struct Run {
    std::string ssid;
    uint32_t applying;
    netconfig::TcpipSettings settings;
  };

  ApplyRig rig;
  IpSupport ip;
  std::vector<Run> runs;
  std::vector<int> resets;
  std::vector<int> again;
  // Both switches are read when a callback runs, so a test sets them after building the rig and
  // before the start they should affect.
  bool resetWorks = true;
  bool blockRuns = false;
  std::atomic<int> inRun{0};
  std::atomic<int> maxInRun{0};
  platform::Event release{rig.d.book.clock, true, false, "release"};
};

// Each row is checked twice: choose gives the name directly, then a full start must lead to
// exactly one run if a profile was chosen and to none otherwise.
TEST(IpSupportChoice, TheFittingProfileByNameBandModeAndOrder) {
  struct Case {
    const char* what;
    std::string profiles;
    std::string joined;
    uint32_t adHoc;
    uint32_t networkType;
    std::optional<std::string> chosen;
  };
  // The joined name must be the beginning of the profile's SSID, not the other way round: joined
  // to "office", the SSID "office-2" fits, while "offic" and "main-office" do not. Among those
  // that fit, the lowest order wins even over an exact SSID, so order 2 beats order 5 in the first
  // row. The rows that expect nothing hold a single profile, so no other candidate can hide a
  // wrong match.
  const Case cases[] = {
      {"a longer SSID that begins with the name and a lower order wins",
       dhcpProfile("Office", "office", "order = 5\n") + dhcpProfile("Office 2", "office-2", "order = 2\n"), "office",
       0, 3, "Office 2"},
      {"a shorter SSID never fits", dhcpProfile("Short", "offic", "order = 1\n"), "office", 0, 3, std::nullopt},
      {"an SSID that only ends like the name does not fit", dhcpProfile("Main", "main-office", "order = 1\n"),
       "office", 0, 3, std::nullopt},
      {"an ad hoc builder is never chosen",
       dhcpProfile("Builder", "office", "order = 1\nmode = \"adhoc\"\nconstruct_adhoc = true\n"), "office", 1, 3,
       std::nullopt},
      {"another band does not fit", dhcpProfile("Five", "office", "order = 1\nband = \"a\"\n"), "office", 0, 3,
       std::nullopt},
      {"the band of the joined network fits", dhcpProfile("Bee", "office", "order = 1\nband = \"b\"\n"), "office", 0,
       1, "Bee"},
      {"another network mode does not fit", dhcpProfile("Peer", "office", "order = 1\nmode = \"adhoc\"\n"), "office",
       0, 3, std::nullopt},
      {"a profile of the previous layout does not fit", dhcpProfile("Old", "office", "order = 1\nprofile_ver = \"2.0\"\n"),
       "office", 0, 3, std::nullopt},
      {"an unordered profile does not fit", dhcpProfile("Loose", "office", "order = -1\n"), "office", 0, 3,
       std::nullopt},
      {"a profile without IBSS does not fit", dhcpProfile("Torn", "office", "order = 1\nomit = [\"IBSS\"]\n"),
       "office", 0, 3, std::nullopt},
      {"the lowest order of three", dhcpProfile("A", "office", "order = 9\n") + dhcpProfile("B", "office", "order = 3\n") +
       dhcpProfile("C", "office", "order = 4\n"), "office", 0, 3, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IpRig r(c.profiles);
    r.join(c.joined, c.adHoc, c.networkType);
    EXPECT_EQ(r.ip.choose(r.wlan()), c.chosen);
    r.startAndSettle();
    EXPECT_EQ(r.runs.size(), c.chosen ? 1u : 0u);
    // Nothing fits: no status and nothing changed.
    if (!c.chosen) {
      EXPECT_TRUE(r.statuses().empty());
    }
    // The flag must be back at 0 whether a run took place or nothing fitted; left at 1, the
    // adapter would go on counting as being applied.
    EXPECT_EQ(r.wlan().applying.load(), 0u);
  }
}

// The test does not assume an enumeration order. It reads the order from the registry with the
// same key walk and expects the later of the two names, whichever that is.
TEST(IpSupportChoice, OfEqualOrdersTheOneEnumeratedLaterWins) {
  IpRig r(dhcpProfile("First", "office", "order = 4\n") + dhcpProfile("Second", "office", "order = 4\n"));
  r.join("office");
  std::vector<std::string> enumerated;
  const profiles::OpenKey root(*r.rig.d.book.registry, {}, platform::KEY_READ);
  profiles::forEachProfileName(*r.rig.d.book.registry, root, [&](const std::string& name) {
    if (name == "First" || name == "Second") enumerated.push_back(name);
    return true;
  });
  // An assertion that ends the test, because back() on an empty vector is undefined.
  ASSERT_EQ(enumerated.size(), 2u);
  EXPECT_EQ(r.ip.choose(r.wlan()), enumerated.back());
}

// Each row varies one fixed-address profile or the state of the wired adapter, then compares the
// status texts, the resets and the number of runs. A refused start must show its reason and leave
// the TCP/IP step uncalled.
TEST(IpSupportStart, RequiredValuesAndTheClashOfFixedAddresses) {
  const uint32_t fixedIp = addr("10.0.0.60");
  struct Case {
    const char* what;
    std::string extra;         // lines of the fitting profile
    int ethConnected;          // -1: the wired adapter holds no clashing address
    bool resetWorks;
    bool runs;
    std::vector<std::string> statuses;
    std::vector<int> resets;
  };
  const std::string damaged = "Profile is damaged\nCan't process further.";
  const std::string conflict = "IP conflicts with other device in system.";
  const std::string adjusting = "Adjusting Other Device's IP";
  // The clash is looked at before the required values: with Subnet missing and the address held by
  // a connected adapter, only the conflict text appears. A connected holder is never reset. An
  // idle one is reset first, and the run goes on only if that works; if it fails, the conflict
  // text follows the adjusting text. Printer is the one omitted value that does not stop the run.
  const Case cases[] = {
      {"every value", "", -1, true, true, {}, {}},
      {"no Gateway", "omit = [\"Gateway\"]\n", -1, true, false, {damaged}, {}},
      {"no Dns2", "omit = [\"Dns2\"]\n", -1, true, false, {damaged}, {}},
      {"no DHCPDNS", "omit = [\"DHCPDNS\"]\n", -1, true, false, {damaged}, {}},
      {"no Ip", "omit = [\"Ip\"]\n", -1, true, false, {damaged}, {}},
      {"no Printer: applied without one", "omit = [\"Printer\"]\n", -1, true, true, {}, {}},
      {"held by a connected adapter", "", 1, true, false, {conflict}, {}},
      {"held by an idle adapter, put back to DHCP", "", 0, true, true, {adjusting}, {1}},
      {"held by an idle adapter whose reset fails", "", 0, false, false, {adjusting, conflict}, {1}},
      {"a clash with no Subnet: the clash first", "omit = [\"Subnet\"]\n", 1, true, false, {conflict}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IpRig r(fixedProfile("Office", "office", "order = 1\n" + c.extra));
    r.join("office");
    r.resetWorks = c.resetWorks;
    // A clash needs the other adapter to have a fixed address equal to the profile's. Its
    // connected flag then decides between refusal and reset. With -1 the entry stays as the rig
    // made it.
    if (c.ethConnected >= 0) {
      r.eth().dhcp = 0;
      r.eth().configuredIp = fixedIp;
      r.eth().connected = static_cast<uint32_t>(c.ethConnected);
      r.eth().applying = 0;
    }
    r.startAndSettle();
    EXPECT_EQ(r.statuses(), c.statuses);
    EXPECT_EQ(r.resets, c.resets);
    // This has to end the test on a mismatch, since runs[0] is read below.
    ASSERT_EQ(r.runs.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(r.wlan().applying.load(), 0u);
    if (!c.runs) continue;
    const netconfig::TcpipSettings& s = r.runs[0].settings;
    EXPECT_EQ(r.runs[0].applying, 1u);  // the adapter counts as applying during the run
    // Zero here marks a fixed address, matching the dhcp = false of the profile.
    EXPECT_EQ(s.dhcpIp, 0u);
    EXPECT_EQ(s.ip, fixedIp);
    EXPECT_EQ(s.subnet, addr("255.255.255.0"));
    EXPECT_EQ(s.gateway, addr("10.0.0.1"));
    EXPECT_EQ(s.dns1, addr("10.0.0.2"));
    EXPECT_EQ(s.dns2, addr("10.0.0.3"));
    // Only the row that omits Printer has that word in its extra lines. There the setting must
    // arrive as an empty string, not as a leftover name.
    EXPECT_EQ(s.printer, c.extra.find("Printer") != std::string::npos ? "" : "Office Laser");
  }
}

// The wired adapter gets the same address and connected state that are refused as a conflict in
// the test above. Only its device name differs, beginning with the wireless adapter's name, and
// that is enough for the run to go ahead without a status.
TEST(IpSupportStart, AnAdapterWhoseNameBeginsWithOursIsNoClash) {
  IpRig r(fixedProfile("Office", "office", "order = 1\n"));
  r.join("office");
  r.eth().deviceName = r.wlan().deviceName.get() + "-second";
  r.eth().dhcp = 0;
  r.eth().configuredIp = addr("10.0.0.60");
  r.eth().connected = 1;
  r.startAndSettle();
  EXPECT_EQ(r.runs.size(), 1u);
  EXPECT_TRUE(r.statuses().empty());
}

// The "Home" profile has the lower order, 0 against 1, but its SSID does not begin with "office".
// This shows that the order counts only among profiles that fit the joined network.
TEST(IpSupportRun, TheFittingProfilesAddressGoesOnTheAdapterAndThePageSaysSo) {
  IpRig r(fixedProfile("Office", "office", "order = 1\n") + dhcpProfile("Home", "home", "order = 0\n") +
              "\n[[timeline]]\nat_ms = 0\naction = \"wzc_join\"\nadapter = \"wlan\"\nnetwork = \"office\"\n",
          true);
  r.rig.d.book.run(5000);  // the other client has put the adapter on the network
  r.join("office");
  r.startAndSettle();
  // A fresh entry that carries just the device name is filled by readIpInfo. The address checked
  // below therefore comes from the adapter's configuration and not from anything the run left in
  // the table's own entry.
  AdapterEntry probe;
  probe.deviceName = r.wlan().deviceName.get();
  ASSERT_TRUE(r.rig.d.table.readIpInfo(probe));
  EXPECT_EQ(probe.dhcp.load(), 0u);
  // The full text has 36 characters, 28 before the opening quote and 8 for the quoted name. Cut to
  // 31, it ends with the quote and "of".
  EXPECT_EQ(probe.ipAddress.load(), addr("10.0.0.60"));
  // The profile line of IP support, as much of it as the entry's 31-byte field holds.
  EXPECT_EQ(r.wlan().profileName.get(), std::string("IP Support is completed for \"office\"").substr(0, 31));
  ASSERT_FALSE(r.statuses().empty());
  EXPECT_EQ(r.statuses().back(), r.rig.catalogue.text(90));
  EXPECT_EQ(r.wlan().applying.load(), 0u);
  EXPECT_TRUE(r.rig.d.book.traced("ipsupport: start adapter 0 \"Office\" for \"office\""));
  EXPECT_TRUE(r.rig.d.book.traced("ipsupport: end adapter 0 \"Office\" result 0"));
  // The wireless settings are the other client's: IP support sets no OID.
  EXPECT_EQ(r.rig.oidSets(), 0u);
}

/// The page's two lines, the first line written slow (testing::SlowCalls).
class SlowLines final : public PageLines, public testing::SlowCalls {
 public:
  using SlowCalls::SlowCalls;
  void setStatusLine(std::string_view) override { slow(); }
  void setProfileLine(std::string_view) override { slow(); }
};

// The view's shutdown order while a run's worker is inside a page line (the TCP/IP
// step's texts for the shown adapter): the line under way comes out before the page is
// let go, none follows, and the run still ends.
TEST(IpSupportRun, APageLineUnderWayAtTheDetachComesOutBeforeThePageGoes) {
  IpRig r(dhcpProfile("Office", "office") +
              "\n[[timeline]]\nat_ms = 0\naction = \"wzc_join\"\nadapter = \"wlan\"\nnetwork = \"office\"\n",
          true);
  r.rig.d.book.run(5000);
  r.join("office");
  SlowLines page(r.rig.d.book.clock);
  r.rig.engine.currentAdapter = &r.wlan();
  r.rig.engine.attachPage(&page);
  r.ip.start(r.wlan());
  ASSERT_TRUE(testing::runUntil(r.rig.d.book, [&] { return page.inside.load(); }, 5000)) << "no line reached the page";

  EXPECT_TRUE(testing::detachAndLetGo(r.rig.d.book, *r.rig.gate, page, [&] { r.rig.engine.attachPage(nullptr); }))
      << "the line did not come out";
  r.settle();
  EXPECT_TRUE(r.rig.d.book.traced("ipsupport: end adapter 0 \"Office\""));
  EXPECT_EQ(page.afterLetGo.load(), 0);
}

// One adapter never has two runs at once. A start during a run leaves a single waiting request,
// and when the run ends it is handed to the `again` port instead of being started directly. The
// rig only records that call, so the second run needs the explicit start further down.
TEST(IpSupportRun, ARequestWhileARunWorksWaitsAndGoesOnWithTheAdaptersNewNetwork) {
  IpRig r(dhcpProfile("Office", "office", "order = 1\n") + dhcpProfile("Home", "home", "order = 2\n"));
  r.blockRuns = true;
  r.join("office");
  r.startAndSettle();
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_TRUE(r.ip.running(r.wlan()));
  // The other client moves the adapter twice while the run works: one waiting request.
  r.join("home");
  // Two starts in a row must merge: `again` holds one entry after the release, not two.
  r.ip.start(r.wlan());
  r.ip.start(r.wlan());
  r.settle();
  EXPECT_EQ(r.runs.size(), 1u);
  EXPECT_TRUE(r.again.empty());
  EXPECT_EQ(r.wlan().applying.load(), 1u);

  // Cleared before the release so that the second run does not stop at the event.
  r.blockRuns = false;
  r.release.set();
  r.settle();
  EXPECT_FALSE(r.ip.running(r.wlan()));
  EXPECT_EQ(r.wlan().applying.load(), 0u);
  ASSERT_EQ(r.again, std::vector<int>{0});
  // The view posts WM_USER+10 again; the choice is made from the adapter's state now.
  r.startAndSettle();
  ASSERT_EQ(r.runs.size(), 2u);
  EXPECT_EQ(r.runs[1].ssid, "home");
  EXPECT_TRUE(r.rig.d.book.traced("ipsupport: start adapter 0 \"Home\" for \"home\""));
  // The highest number of calls inside the TCP/IP step at one time, over both runs. `again` still
  // has its one entry because nothing was waiting when the second run ended.
  EXPECT_EQ(r.maxInRun.load(), 1);
  EXPECT_EQ(r.again.size(), 1u);
}

// The second start leaves a request waiting behind the blocked run. The first stop runs out of
// time but already ends acceptance, so the request is gone when the run finally finishes and
// `again` stays empty.
TEST(IpSupportRun, StopDropsTheWaitingRequestAndWaitsForTheRun) {
  IpRig r(dhcpProfile("Office", "office", "order = 1\n"));
  r.blockRuns = true;
  r.join("office");
  r.startAndSettle();
  r.ip.start(r.wlan());
  // The run cannot end yet: a bounded stop reports it still running.
  EXPECT_FALSE(r.ip.stop(1000));
  r.release.set();
  // With the event set, the run can return and the unlimited stop reports success. The applying
  // flag must be cleared on this path too.
  EXPECT_TRUE(r.ip.stop(platform::kInfinite));
  EXPECT_TRUE(r.again.empty());
  EXPECT_EQ(r.wlan().applying.load(), 0u);
  // After the stop nothing new starts.
  r.blockRuns = false;
  r.startAndSettle();
  EXPECT_EQ(r.runs.size(), 1u);
}

}  // namespace
}  // namespace qrv::engine
