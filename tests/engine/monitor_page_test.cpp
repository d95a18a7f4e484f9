// The monitor's calls into the main page and the page going away: the view detaches the
// page, closes its gate and waits for it to be idle before it lets the page go, and no
// call of the monitor may still be inside the page after that.

#include "engine/monitor_loop.h"

#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace qrv::engine {
namespace {

using netconfig::testing::Discovery;

/// A page whose signal-column refresh takes a while (it waits on `finish`, up to a second
/// of virtual time), so that the test can go on while a call is inside it. It notes calls
/// that come out after it was let go: on a real page those would run on freed memory.
class SlowPage final : public MonitorPage {
 public:
  explicit SlowPage(platform::Clock& clock) : finish(clock, true, false, "slow page") {}
  void showAdapterStatus(AdapterEntry*) override { note(); }
  void showIpLine(AdapterEntry*) override { note(); }
  void showLinkSpeed(AdapterEntry*) override { note(); }
  void drawSignal(int, bool, bool) override { note(); }
  void refreshSignalColumn() override {
    inside = true;
    finish.wait(1000);
    inside = false;
    note();
  }

  platform::Event finish;
  std::atomic<bool> inside{false};
  std::atomic<bool> letGo{false};
  std::atomic<int> calls{0};
  std::atomic<int> afterLetGo{0};

 private:
  void note() {
    ++calls;
    if (letGo) ++afterLetGo;
  }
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

  /// Runs virtual time in steps of `stepMs` until `done` or `boundMs`; true when done.
  template <class Done>
  bool runUntil(Done done, uint64_t boundMs, uint64_t stepMs = 10) {
    for (uint64_t t = 0; t < boundMs && !done(); t += stepMs) d_.book.run(stepMs);
    return done();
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
  ASSERT_TRUE(runUntil([&] { return page.inside.load(); }, 5000)) << "the poll did not reach the page";

  monitor_->attachPage(nullptr);
  gate_->close();
  EXPECT_TRUE(runUntil([&] { return gate_->idle(); }, 5000)) << "the page call did not come out";
  page.letGo = true;

  // Whatever the monitor does from now on, it leaves the page alone.
  state_.rssiPollCounter = kSignalRefreshPolls - 1;
  d_.book.run(20000);
  EXPECT_EQ(page.calls.load(), 1);
  EXPECT_EQ(page.afterLetGo.load(), 0);
}

}  // namespace
}  // namespace qrv::engine
