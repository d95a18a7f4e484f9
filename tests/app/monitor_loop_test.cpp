// The monitor at work on the simulated notebook, on virtual time: the retry schedule of
// automatic switching read off the trace, the notices of networks coming and going,
// another client moving the adapter, resume, the tray tip and the shutdown.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"

#include <algorithm>
#include <map>

namespace qrv::app::testing {
namespace {

/// A built-in wireless and a wired adapter, the networks "office" and "home" (not in
/// range), the profiles Office and Home, and `extra` appended (timeline entries).
std::string monitorNotebook(const std::string& stored, const std::string& options, const std::string& extra = "",
                            bool officeInRange = true) {
  return officeLan()
      .network(officeNetwork(officeInRange))
      .network(homeNetwork(false))
      .adapter(builtInWireless())
      .adapter(builtInWired())
      .binding({"wlan", "eth"})
      .markers(stored)
      .options(options)
      .profile(officeProfile())
      .profile(homeProfile())
      .toml() +
         extra;
}

class MonitorLoopTest : public StartupTest {
 protected:
  /// The waits in seconds the retry timer chose, by the repeat count they were chosen
  /// for, as the trace lines from `from` on tell them.
  std::map<uint32_t, uint32_t> armedWaits(size_t from) const {
    std::map<uint32_t, uint32_t> out;
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = from; i < all.size(); ++i) {
      const std::string& l = all[i];
      const auto at = l.find("monitor.retry: adapter 0 armed: wait ");
      const auto repeat = l.find("(repeat ");
      if (at == std::string::npos || repeat == std::string::npos) continue;
      out[static_cast<uint32_t>(std::stoul(l.substr(repeat + 8)))] =
          static_cast<uint32_t>(std::stoul(l.substr(at + 37))) / 1000;
    }
    return out;
  }
};

// The office network is out of range: the initial automatic apply and every attempt
// after it fail, and each failure lengthens the next wait (the initial apply counts as
// the first).
TEST_F(MonitorLoopTest, FailedAutomaticAttemptsFollowTheRetrySchedule) {
  struct Case {
    const char* suspendNic;
    std::map<uint32_t, uint32_t> waitsByRepeat;  // seconds
  };
  const Case cases[] = {
      {"0", {{1, 3}, {2, 5}, {3, 5}, {4, 10}, {5, 20}, {6, 45}, {7, 80}, {8, 110}, {9, 150}, {10, 110}, {11, 150},
             {12, 10}, {13, 20}}},
      {"1", {{1, 2}, {2, 3}, {3, 5}, {4, 10}, {5, 15}, {6, 20}, {7, 25}, {8, 30}, {9, 45}, {10, 30}, {11, 45},
             {12, 20}, {13, 25}, {14, 30}, {15, 45}, {16, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SuspendNIC ") + c.suspendNic);
    restart();
    const size_t from = trace_.lines().size();  // the trace runs on across the cases
    ASSERT_EQ(start(monitorNotebook("", std::string("manual_switch = 0\nexclusive_mode = 1\nsuspend_nic = ") +
                                            c.suspendNic,
                                    "", false)),
              StartResult::running);
    runFor(1200000);
    std::map<uint32_t, uint32_t> waits = armedWaits(from);
    waits.erase(waits.upper_bound(c.waitsByRepeat.rbegin()->first), waits.end());
    EXPECT_EQ(waits, c.waitsByRepeat);
  }
}

// Networks going and coming: in exclusive mode the loss is a warning and the comeback a
// connect notice, and the lost profile is applied again by the retry timer; with
// exclusive mode off neither shows a notice and nothing is applied.
TEST_F(MonitorLoopTest, NoticesOfALostAndRegainedNetworkDependOnExclusiveMode) {
  const std::string timeline = timelineAt(20000, "network_vanish", "network = \"office\"") +
                               timelineAt(40000, "network_appear", "network = \"office\"");
  struct Case {
    const char* exclusive;
    bool notices;
  };
  for (const Case c : {Case{"1", true}, Case{"0", false}}) {
    SCOPED_TRACE(std::string("exclusive mode ") + c.exclusive);
    restart();
    const size_t from = trace_.lines().size();
    ASSERT_EQ(start(monitorNotebook("active_profile = \"Office\"",
                                    std::string("manual_switch = 1\nexclusive_mode = ") + c.exclusive, timeline)),
              StartResult::running);
    runFor(15000);
    const size_t settled = trace_.lines().size();
    runFor(60000);
    std::string after;
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = std::max(from, settled); i < all.size(); ++i) after += all[i] + "\n";
    EXPECT_EQ(after.find("warning requested for adapter 0: \"Wireless Network is Unavailable\"") != std::string::npos,
              c.notices) << after;
    EXPECT_EQ(after.find("info requested for adapter 0: \"Wireless connected to\\n(office)\"") != std::string::npos,
              c.notices) << after;
    EXPECT_EQ(after.find("apply: end adapter 0 \"Office\" result 0") != std::string::npos, c.notices) << after;
    EXPECT_EQ(after.find("monitor.retry") != std::string::npos, c.notices) << after;
  }
}

// Another client puts the built-in adapter on a network that is not its profile's:
// automatic switching becomes manual, both markers go, the status tells why, and the
// engine does not take the adapter back.
TEST_F(MonitorLoopTest, AnotherClientMovingTheAdapterSwitchesToManualMode) {
  ASSERT_EQ(start(monitorNotebook("active_profile = \"Office\"\ncandidate_profile = \"Home\"",
                                  "manual_switch = 0\nexclusive_mode = 1",
                                  timelineAt(10000, "network_appear", "network = \"home\"") +
                                      timelineAt(20000, "wzc_join", "adapter = \"wlan\"\nnetwork = \"home\""))),
            StartResult::running);
  runFor(60000);
  ui::CQRV3View& view = *program_->view();
  const netconfig::AdapterEntry& wlan = view.engine().adapters().at(0);
  EXPECT_EQ(view.options().manualSwitch.load(), 1u);
  EXPECT_TRUE(tracedContains("monitor.mode", "manual switching: another client moved adapter 0"));
  std::string marker;
  EXPECT_FALSE(view.profileStore()->markers().readActive(marker));
  EXPECT_FALSE(view.profileStore()->markers().readCandidate(marker));
  EXPECT_EQ(wlan.statusText.get(), "Another Wireless Client sets this device");
  EXPECT_EQ(wlan.ssid.get(), "home");
  EXPECT_EQ(wlan.profileName.get(), "");
  size_t applies = 0;
  for (const auto& l : traced("apply")) applies += l.find("start adapter 0") != std::string::npos ? 1 : 0;
  EXPECT_EQ(applies, 1u) << "only the initial apply";
}

// The first candidate's network is out of range: its automatic apply fails and the next
// candidate's apply puts the adapter on its network at once. That connect is the
// program's own doing, not another client's: switching stays automatic, the candidate
// becomes the active profile and nothing tells of another client.
TEST_F(MonitorLoopTest, TheNextCandidatesConnectAfterAFailedApplyIsNotAnotherClient) {
  ASSERT_EQ(start(monitorNotebook("", "manual_switch = 0\nexclusive_mode = 1",
                                  timelineAt(1000, "network_appear", "network = \"home\""), false)),
            StartResult::running);
  runFor(60000);
  ui::CQRV3View& view = *program_->view();
  const netconfig::AdapterEntry& wlan = view.engine().adapters().at(0);
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Office\" result 10"));
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Home\" result 0"));
  EXPECT_EQ(view.options().manualSwitch.load(), 0u);
  EXPECT_FALSE(tracedContains("monitor.mode", "another client"));
  EXPECT_FALSE(tracedContains("monitor.marker", "another client"));
  std::string marker;
  ASSERT_TRUE(view.profileStore()->markers().readActive(marker));
  EXPECT_EQ(marker, "Home");
  EXPECT_EQ(wlan.profileName.get(), "Home");
  EXPECT_EQ(wlan.profileInEffect.load(), 1u);
  EXPECT_NE(wlan.statusText.get(), "Another Wireless Client sets this device");
}

// While the program's own apply of Office is still trying, another client puts the
// adapter on "home": that is another client's move all the same.
TEST_F(MonitorLoopTest, AnotherClientMovingTheAdapterDuringAnApplyIsStillTakenForOne) {
  ASSERT_EQ(start(monitorNotebook("active_profile = \"Office\"", "manual_switch = 0\nexclusive_mode = 1",
                                  timelineAt(500, "network_appear", "network = \"home\"") +
                                      timelineAt(1000, "wzc_join", "adapter = \"wlan\"\nnetwork = \"home\""),
                                  false)),
            StartResult::running);
  runFor(30000);
  ui::CQRV3View& view = *program_->view();
  const std::vector<std::string> all = trace_.lines();
  auto lineOf = [&](const std::string& text) {
    return std::find_if(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  const auto moved = lineOf("monitor.mode: manual switching: another client moved adapter 0");
  ASSERT_NE(moved, all.end());
  EXPECT_LT(moved, lineOf("apply: end adapter 0 \"Office\"")) << "the move came while the apply ran";
  EXPECT_EQ(view.options().manualSwitch.load(), 1u);
  std::string marker;
  EXPECT_FALSE(view.profileStore()->markers().readActive(marker));
  EXPECT_FALSE(view.profileStore()->markers().readCandidate(marker));
  EXPECT_EQ(view.engine().adapters().at(0).ssid.get(), "home");
}

// Resume in manual mode with only a candidate marker: the candidate becomes the active
// profile and the next poll applies it.
TEST_F(MonitorLoopTest, ResumeInManualModeMakesTheCandidateActiveAndAppliesIt) {
  ASSERT_EQ(start(monitorNotebook("candidate_profile = \"Home\"", "manual_switch = 1\nexclusive_mode = 1",
                                  timelineAt(20000, "suspend") +
                                      timelineAt(25000, "network_appear", "network = \"home\"") +
                                      timelineAt(30000, "resume"))),
            StartResult::running);
  runFor(29000);
  std::string marker;
  EXPECT_FALSE(program_->view()->profileStore()->markers().readActive(marker)) << marker;
  runFor(1100);  // just past the resume: the marker is the resume's, no apply has ended yet
  EXPECT_FALSE(tracedContains("apply", "end adapter 0 \"Home\" result 0"));
  ASSERT_TRUE(program_->view()->profileStore()->markers().readActive(marker));
  EXPECT_EQ(marker, "Home");
  runFor(30000);
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Home\" result 0"));
}

// The medium going while the apply sets TCP/IP (here waiting for the DHCP lease) stops
// the step: the apply ends with result 48 and the loss is told as a warning.
TEST_F(MonitorLoopTest, LosingTheMediumDuringTheTcpipStepCancelsIt) {
  ASSERT_EQ(start(monitorNotebook("active_profile = \"Office\"", "manual_switch = 1\nexclusive_mode = 1",
                                  timelineAt(2000, "network_vanish", "network = \"office\""))),
            StartResult::running);
  runFor(10000);
  EXPECT_TRUE(tracedContains("monitor", "adapter 0 lost its medium during TCP/IP: step cancelled"));
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Office\" result 48"));
  EXPECT_TRUE(tracedContains("notice", "warning requested for adapter 0: \"Wireless Network is Unavailable\""));
  EXPECT_EQ(program_->view()->engine().adapters().at(0).tcpipInProgress.load(), 0u);
}

// The tray tip follows the primary adapter (the wireless one here); when it is not
// connected, the first connected adapter; when none is, the primary's disconnected tip.
TEST_F(MonitorLoopTest, TheTrayTipFollowsThePrimaryOrTheFirstConnectedAdapter) {
  ASSERT_EQ(start(monitorNotebook("active_profile = \"Office\"", "manual_switch = 1\nexclusive_mode = 1",
                                  timelineAt(12000, "plug", "adapter = \"eth\"\nsegment = \"lan\"") +
                                      timelineAt(20000, "network_vanish", "network = \"office\"") +
                                      timelineAt(30000, "unplug", "adapter = \"eth\""))),
            StartResult::running);
  struct Step {
    uint64_t untilMs;
    const char* tipStart;
    int icon;  // 0: not checked
  };
  const Step steps[] = {
      {10000, "Quorvane \n[Built-in Wireless ...]\nWireless Connected(office)\nProfile : Office\nLinkspeed : ", 0},
      {18000, "Quorvane \n[Built-in Wireless ...]\nWireless Connected(office)\nProfile : Office\n", 0},
      {28000, "Quorvane \n[Built-in Ethernet ...]\nCable is plugged in\nProfile : ", 171},
      {38000, "Quorvane \n[Built-in Wireless ...]\nWireless Unavailable", 130},
  };
  uint64_t now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.untilMs);
    runFor(s.untilMs - now);
    now = s.untilMs;
    const framework::TrayRecord r = program_->tray()->record();
    EXPECT_EQ(r.tip.substr(0, std::string(s.tipStart).size()), s.tipStart) << r.tip;
    if (s.icon != 0) {
      EXPECT_EQ(r.icon, s.icon);
    }
  }
}

// Every adapter leaving: the binding change empties the table and the tray says so.
TEST_F(MonitorLoopTest, TheTraySaysSoWhenTheLastAdapterLeaves) {
  ASSERT_EQ(start(monitorNotebook("", "manual_switch = 1\nexclusive_mode = 1",
                                  timelineAt(5000, "remove_adapter", "adapter = \"eth\"") +
                                      timelineAt(8000, "remove_adapter", "adapter = \"wlan\""))),
            StartResult::running);
  runFor(7000);
  EXPECT_EQ(program_->view()->engine().adapters().count(), 1u);
  runFor(5000);
  EXPECT_EQ(program_->view()->engine().adapters().count(), 0u);
  const framework::TrayRecord r = program_->tray()->record();
  EXPECT_EQ(r.tip, "Quorvane\nNo available devices on system");
  EXPECT_EQ(r.icon, 128);
}

// The shutdown while the monitor and an apply are busy: both end, nothing is left
// running, and the monitor says it ended.
TEST_F(MonitorLoopTest, TheMonitorEndsCleanlyAtShutdownWhileBusy) {
  ASSERT_EQ(start(monitorNotebook("", "manual_switch = 0\nexclusive_mode = 1", "", false)), StartResult::running);
  runFor(3000);  // the initial apply is still trying the missing network
  std::shared_ptr<platform::Thread> monitor = program_->view()->engine().monitorThread;
  ASSERT_TRUE(monitor);
  EXPECT_FALSE(monitor->finished());
  program_.reset();
  EXPECT_TRUE(monitor->finished());
  EXPECT_TRUE(tracedContains("monitor", "ended"));
  EXPECT_FALSE(tracedContains("monitor", "still running at shutdown"));
}

}  // namespace
}  // namespace qrv::app::testing
