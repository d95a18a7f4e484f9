// The management switch (command 32775) in the whole program: from the tray menu through
// the frame to the monitor, which turns exclusive mode over and applies the active
// profile, or leaves the adapter to the other client.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

/// A built-in wireless adapter in range of "office", its profile Office marked active,
/// exclusive mode off; `timing` goes into the timing section.
std::string switchNotebook(const std::string& timing = "") {
  return officeLan()
      .timing(timing)
      .network(officeNetwork())
      .adapter(builtInWireless())
      .markers("active_profile = \"Office\"")
      .options("manual_switch = 1\nexclusive_mode = 0")
      .profile(officeProfile());
}

class ExclusiveSwitchTest : public StartupTest {
 protected:
  /// Picks the switch from the tray's menu, as the user does.
  void chooseSwitch() {
    const framework::TrayRecord r = program_->tray()->record();
    choices_.queue = {ui::kCmdExclusive};
    ASSERT_TRUE(app_->notifyArea().click(r.window, r.id, framework::kWmRButtonUp));
  }
  size_t count(const char* channel, const std::string& text) const {
    size_t n = 0;
    for (const auto& l : traced(channel)) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

// Off to on: the active profile goes on the adapter; on to off: the mode goes and nothing
// more is applied, also when the network comes back.
TEST_F(ExclusiveSwitchTest, TheSwitchFromTheTrayTurnsTheMonitorsModeOver) {
  ASSERT_EQ(start(switchNotebook()), StartResult::running);
  runFor(5000);
  EXPECT_EQ(count("apply", "start adapter 0"), 0u) << "nothing is applied while the mode is off";
  chooseSwitch();
  runFor(10000);
  EXPECT_EQ(program_->options().exclusiveMode.load(), 1);
  EXPECT_TRUE(tracedContains("monitor.mode", "exclusive mode on"));
  EXPECT_EQ(count("apply", "start adapter 0 \"Office\" mode 0"), 1u);
  EXPECT_EQ(count("apply", "end adapter 0 \"Office\" result 0"), 1u);
  EXPECT_EQ(program_->view()->engine().adapters().at(0).profileInEffect.load(), 1u);

  chooseSwitch();
  runFor(10);
  EXPECT_EQ(program_->options().exclusiveMode.load(), 0);
  EXPECT_TRUE(tracedContains("monitor.mode", "exclusive mode off"));
  notebook_->changes().setNetworkInRange("office", false);
  runFor(20000);
  notebook_->changes().setNetworkInRange("office", true);
  runFor(60000);
  EXPECT_EQ(count("apply", "start adapter 0"), 1u) << "the monitor no longer applies";
}

// Turned off while its apply waits for the lease: the adapter keeps its medium, so the
// step runs to its end, but the completion takes nothing over (the page says the device
// is not managed). Turned on and the program ended at once: the apply the switch started
// is stopped, or left to end on live objects.
TEST_F(ExclusiveSwitchTest, TheSwitchMeetsARunningApply) {
  struct Case {
    const char* what;
    bool endProgram;  // else the switch is turned off again
  };
  for (const Case c : {Case{"turned off during TCP/IP", false}, Case{"program ended during the apply", true}}) {
    SCOPED_TRACE(c.what);
    restart();
    const size_t from = trace_.lines().size();
    ASSERT_EQ(start(switchNotebook("dhcp_ms = 20000")), StartResult::running);
    runFor(2000);
    chooseSwitch();
    runFor(3000);  // joined, now waiting for the lease
    ASSERT_TRUE(tracedContains("apply", "start adapter 0 \"Office\" mode 0"));
    if (c.endProgram) {
      program_->ExitInstance();
      clock_.sleep(60000);
      program_.reset();
      EXPECT_TRUE(tracedContains("monitor", "ended"));
      continue;
    }
    chooseSwitch();
    runFor(30000);
    EXPECT_EQ(program_->options().exclusiveMode.load(), 0);
    std::string after;
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = from; i < all.size(); ++i) after += all[i] + "\n";
    const size_t off = after.find("monitor.mode: exclusive mode off");
    const size_t lines = after.find("apply: page lines: \"N/A\", \"Quorvane doens't manage the profile\"");
    ASSERT_NE(off, std::string::npos) << after;
    EXPECT_NE(lines, std::string::npos) << after;
    EXPECT_LT(off, lines);
    EXPECT_EQ(program_->view()->engine().adapters().at(0).profileInEffect.load(), 0u);
  }
}

}  // namespace
}  // namespace qrv::app::testing
