// The wired probe inside the whole program: a cable plugged in (WM_USER+7) probes the
// stored fixed-address wired profiles and applies the one whose gateway answers; the
// shutdown ends a probe that is still busy.
#include "tests/app/startup_fixture.h"
#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

/// A wired adapter without a cable, the segments its cable can go into, and two
/// fixed-address wired profiles whose gateways sit on "first" and "second".
std::string probeNotebook() {
  return NotebookBuilder()
      .machine("locale = 1033")
      .segment("first", "10.1.0.1", "dhcp = false\ntraffic_ms = 0")
      .segment("second", "10.2.0.1", "dhcp = false\ntraffic_ms = 0")
      .segment("silent", "10.3.0.1", "dhcp = false\ntraffic_ms = 0")
      .adapter(builtInWired("Built-in Ethernet", ""))
      .options("auto_switch_8023 = 1")
      .profile(sim::test::fixedWiredProfile("First", "10.1.0.50", "10.1.0.1", 1))
      .profile(sim::test::fixedWiredProfile("Second", "10.2.0.50", "10.2.0.1", 2));
}

TEST_F(StartupTest, ACablePluggedInIsProbedAndTheAnsweringProfileApplied) {
  ASSERT_EQ(start(probeNotebook()), StartResult::running);
  runFor(1000);
  ASSERT_TRUE(notebook_->changes().plugCable("eth", "second"));
  ui::CQRV3View* view = program_->view();
  ASSERT_NE(view, nullptr);
  netconfig::AdapterEntry& eth = view->engine().adapters().at(0);
  // The message carries the address of the engine's own adapter entry, so the entry must still be
  // there when the message is handled.
  view->post(ui::kMsgCablePlugged, reinterpret_cast<framework::WParam>(&eth));
  runFor(40000);
  // "First" has order 1 and goes first, but its gateway lies on another segment. Its 13 requests
  // must run out before "Second" gets its turn, which the 40 seconds of virtual time allow for.
  EXPECT_TRUE(tracedContains("probe", "\"First\": 13 requests for gateway 10.1.0.1 from 10.1.0.50: no answer"));
  EXPECT_TRUE(tracedContains("probe", "\"Second\": gateway 10.2.0.1 answered"));
  EXPECT_TRUE(tracedContains("apply", "start adapter 0 \"Second\" mode 1"));
  EXPECT_TRUE(tracedContains("notice", "Cable is plugged in"));
  EXPECT_FALSE(view->engine().probeRunning.load());
}

TEST_F(StartupTest, TheShutdownEndsABusyProbe) {
  ASSERT_EQ(start(probeNotebook()), StartResult::running);
  runFor(1000);
  ASSERT_TRUE(notebook_->changes().plugCable("eth", "silent"));
  ui::CQRV3View* view = program_->view();
  ASSERT_NE(view, nullptr);
  view->post(ui::kMsgCablePlugged, reinterpret_cast<framework::WParam>(&view->engine().adapters().at(0)));
  runFor(2000);
  // Proves the probe is still busy after two seconds; without this the checks below could pass on
  // a probe that had already ended.
  ASSERT_TRUE(view->engine().probeRunning.load());
  // The copied shared pointer keeps the thread object alive through the shutdown, so that it can
  // still be asked whether it finished.
  const std::shared_ptr<platform::Thread> probe = view->engine().probeThread;
  ASSERT_TRUE(probe);
  // Called by hand so that the shutdown is over before the checks. The test framework calls it
  // again after the body, so it has to bear a second call.
  TearDown();
  EXPECT_TRUE(probe->finished());
  EXPECT_TRUE(tracedContains("probe", "probe stopped"));
  EXPECT_FALSE(tracedContains("probe", "still running"));
  EXPECT_FALSE(tracedContains("probe", "still pending"));
}

}  // namespace
}  // namespace qrv::app::testing
