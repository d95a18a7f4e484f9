// Each adapter's initial profile at start-up: the built-in wireless adapter in exclusive
// mode gets an automatic apply of its marked profile (or the first switching candidate),
// the wired adapter takes the stored profile matching its state; the whole apply runs
// through wireless control, TCP/IP, the printer and the binding order on virtual time.
// With exclusive mode off, IP support reaches the view as its message and puts the fitting
// profile's address on the adapter another client joined.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

/// A notebook with a built-in wireless and wired adapter, the office network and LAN,
/// two printers, the wired adapter first in the binding order, and `stored` (the
/// [stored] section's body and the options' body).
std::string applyNotebook(const std::string& stored, const std::string& options) {
  return officeLan("dns = [\"10.20.0.2\"]\n")
      .network(officeNetwork())
      .network({"home", "00:0F:66:20:00:11", 6, "segment = \"lan\""})
      .printer("Office Laser")
      .printer("Home Inkjet", true)
      .adapter(builtInWireless("Built-in Wireless"))
      .adapter(builtInWired("Built-in Ethernet", "lan"))
      .binding({"eth", "wlan"})
      .markers(stored)
      .options(options)
      .profile(officeProfile(kOfficeFixedAddress + "printer = \"Office Laser\""))
      // Home names no channel here.
      .profile({"Home", "wireless", "ssid = \"home\"\norder = 2"})
      .profile({"Office LAN", "wired"});
}

TEST_F(StartupTest, TheBuiltInWirelessAdapterGetsItsInitialProfile) {
  struct Case {
    const char* what;
    std::string stored, options;
    std::string applied;  // empty: no apply
  };
  const Case cases[] = {
      {"the active marker", "active_profile = \"Office\"\ncandidate_profile = \"Home\"",
       "manual_switch = 1\nexclusive_mode = 1", "Office"},
      {"manual: the candidate marker without an active one", "candidate_profile = \"Home\"",
       "manual_switch = 1\nexclusive_mode = 1", "Home"},
      {"automatic: the first switching candidate", "", "manual_switch = 0\nexclusive_mode = 1", "Office"},
      {"manual without markers: nothing", "", "manual_switch = 1\nexclusive_mode = 1", ""},
      {"exclusive mode off: nothing", "active_profile = \"Office\"", "manual_switch = 1\nexclusive_mode = 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    const size_t before = trace_.lines().size();  // the trace runs on across the cases
    ASSERT_EQ(start(applyNotebook(c.stored, c.options)), StartResult::running);
    runFor(30000);
    const std::vector<std::string> all = trace_.lines();
    std::string lines;
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].find("apply: ") != std::string::npos || all[i].find("profiles: marker") != std::string::npos) {
        lines += all[i] + "\n";
      }
    }
    if (c.applied.empty()) {
      EXPECT_EQ(lines.find("apply: start"), std::string::npos) << lines;
      continue;
    }
    EXPECT_NE(lines.find("apply: start adapter 0 \"" + c.applied + "\" mode 0"), std::string::npos) << lines;
    EXPECT_NE(lines.find("apply: end adapter 0 \"" + c.applied + "\" result 0: \"Preparing to apply\""),
              std::string::npos) << lines;
    EXPECT_NE(lines.find("\"In use\"\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("marker ActiveProfile80211 set \"" + c.applied + "\""), std::string::npos) << lines;
  }
}

TEST_F(StartupTest, TheInitialApplyJoinsSetsTheAddressThePrinterAndTheBindingOrder) {
  ASSERT_EQ(start(applyNotebook("active_profile = \"Office\"", "manual_switch = 1\nexclusive_mode = 1\ndev_priority = 1")),
            StartResult::running);
  runFor(30000);
  EXPECT_TRUE(tracedContains("wireless", "set OID_802_11_SSID \"office\""));
  EXPECT_TRUE(tracedContains("command", "\"static\",\"10.20.0.40\""));
  EXPECT_TRUE(tracedContains("printer", "default \"Office Laser\""));
  EXPECT_EQ(notebook_->spooler().defaultPrinter(), "Office Laser");
  EXPECT_TRUE(tracedContains("sim", "binding order: wlan, eth"));
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Office\" result 0"));
  // The wired adapter took the stored profile that matches its DHCP state.
  EXPECT_EQ(program_->view()->engine().adapters().at(1).profileName.get(), "Office LAN");
}

TEST_F(StartupTest, IpSupportPutsTheFittingAddressOnAnAdapterAnotherClientJoined) {
  const std::string joined = applyNotebook("", "exclusive_mode = 0\nip_support_mode = 1") +
                             timelineAt(0, "wzc_join", "adapter = \"wlan\"\nnetwork = \"office\"");
  ASSERT_EQ(start(joined), StartResult::running);
  runFor(5000);
  ui::CQRV3View& view = *program_->view();
  netconfig::AdapterEntry& wlan = view.engine().adapters().at(0);
  view.engine().adapters().refreshAdapter(wlan);
  ASSERT_EQ(wlan.ssid.get(), "office") << ::testing::PrintToString(traced("sim"));
  // The monitor saw the join and asked for IP support once already.
  const std::vector<std::string> byMonitor = traced("ipsupport");
  ASSERT_EQ(byMonitor.size(), 2u) << ::testing::PrintToString(byMonitor);
  EXPECT_NE(byMonitor[1].find("ipsupport: end adapter 0 \"Office\" result 0"), std::string::npos) << byMonitor[1];
  // Two messages at once, as a monitor that saw the join twice would post them: the
  // second waits for the first run and is handed back when it ends. (The address is on
  // already, so a first run may also end before the second message is handled: then the
  // second simply runs after it.) Either way the runs never overlap.
  ASSERT_TRUE(view.post(ui::kMsgForeignJoin, reinterpret_cast<framework::WParam>(&wlan), 0));
  ASSERT_TRUE(view.post(ui::kMsgForeignJoin, reinterpret_cast<framework::WParam>(&wlan), 0));
  runFor(30000);
  std::vector<std::string> lines = traced("ipsupport");
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(byMonitor.size()));
  const std::string start = "start adapter 0 \"Office\" for \"office\"", end = "end adapter 0 \"Office\" result 0";
  const std::vector<std::vector<std::string>> orders = {
      {start, "adapter 0: waits for the run still working on it", end, "adapter 0: the waiting request goes on", start,
       end},
      {start, end, start, end}};
  bool matched = false;
  for (const auto& expected : orders) {
    bool same = lines.size() == expected.size();
    for (size_t i = 0; same && i < lines.size(); ++i) same = lines[i].find("ipsupport: " + expected[i]) != std::string::npos;
    matched = matched || same;
  }
  EXPECT_TRUE(matched) << ::testing::PrintToString(lines);
  EXPECT_TRUE(tracedContains("command", "\"static\",\"10.20.0.40\""));
  EXPECT_EQ(wlan.applying.load(), 0u);
  // The wireless settings stay the other client's.
  EXPECT_FALSE(tracedContains("wireless", "set OID_802_11_SSID"));
  EXPECT_FALSE(tracedContains("view", "WM_USER+10"));
}

}  // namespace
}  // namespace qrv::app::testing
