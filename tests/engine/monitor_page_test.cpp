// The monitor's calls into the main page and the page going away: the view detaches the
// page, closes its gate and waits for it to be idle before it lets the page go, and no
// call of the monitor may still be inside the page after that.

#include "engine/monitor_loop.h"

#include "tests/engine/slow_page.h"
#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

namespace qrv::engine {
namespace {

using netconfig::testing::Discovery;
using testing::detachAndLetGo;
using testing::runUntil;

/// A page whose signal-column refresh takes a while.
class SlowPage final : public MonitorPage, public testing::SlowCalls {
 public:
  using SlowCalls::SlowCalls;
  void showAdapterStatus(AdapterEntry*) override { note(); }
  void showIpLine(AdapterEntry*) override { note(); }
  void showLinkSpeed(AdapterEntry*) override { note(); }
  void drawSignal(int, bool, bool) override { note(); }
  void refreshSignalColumn() override { slow(); }
};

class MonitorPageTest : public ::testing::Test {
 protected:
  MonitorPageTest() : catalogue_(common::Language::English, noticeStyle_) {}

  void SetUp() override {
    d_.table.discover();
    options_.exclusiveMode = 1;
    state_.currentAdapter = &d_.table.at(0);
    monitor_ = std::make_shared<MonitorLoop>(MonitorLoop::Ports{
        .engine = state_,
        .options = options_,
        .driver = d_.channel,
        .ipHelper = d_.book.nb().ipHelper(),
        .clock = d_.book.clock,
        .trace = d_.book.trace,
        .send = {},
        .post = {},
        .setTrayIcon = {},
        .setTrayTip = {},
        .restartRadio = {},
        .powerSavingCheck = {},
        .showManualSwitch = {},
        .keepAlive = {},
        .viewGate = gate_});
  }
  void TearDown() override {
    if (monitor_) monitor_->stop(platform::kInfinite);
  }

  std::atomic<int32_t> noticeStyle_{0};
  common::MessageCatalogue catalogue_;
  Discovery d_{sim::test::kBaseScenario};
  EngineState state_{d_.book.clock, d_.table, catalogue_, d_.book.trace};
  common::ProgramOptions options_{*d_.book.registry};
  std::shared_ptr<CallGate> gate_ = std::make_shared<CallGate>();
  std::shared_ptr<MonitorLoop> monitor_;
};

// The view's shutdown order while the monitor is inside a page call: detach, close the
// gate, wait until it is idle, let the page go. The call under way comes out before the
// page is let go, and none follows.
TEST_F(MonitorPageTest, APageCallUnderWayAtTheDetachComesOutBeforeThePageGoes) {
  SlowPage page(d_.book.clock);
  monitor_->attachPage(&page);
  // The next poll refreshes the list's signal column of the shown wireless adapter.
  state_.rssiPollCounter = kSignalRefreshPolls - 1;
  monitor_->start();
  state_.runEvent.set();
  ASSERT_TRUE(runUntil(d_.book, [&] { return page.inside.load(); }, 5000)) << "the poll did not reach the page";

  EXPECT_TRUE(detachAndLetGo(d_.book, *gate_, page, [&] { monitor_->attachPage(nullptr); }))
      << "the page call did not come out";

  // Whatever the monitor does from now on, it leaves the page alone.
  state_.rssiPollCounter = kSignalRefreshPolls - 1;
  d_.book.run(20000);
  EXPECT_EQ(page.calls.load(), 1);
  EXPECT_EQ(page.afterLetGo.load(), 0);
}

}  // namespace
}  // namespace qrv::engine
