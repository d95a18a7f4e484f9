// What only virtual time promises: time moves when everybody waits, deadlines wake in
// order, the tick wraps, and a deadlock is reported with every thread's wait.

#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace qrv::platform {
namespace {

TEST(VirtualClock, LongSleepPassesInVirtualTimeOnly) {
  VirtualClock clock;
  const uint32_t start = clock.tickCount();
  auto t = Thread::start(clock, "sleeper", [&] { clock.sleep(150000); });
  ASSERT_TRUE(t->join(kInfinite));
  EXPECT_EQ(static_cast<uint32_t>(clock.tickCount() - start), 150000u);
  EXPECT_EQ(clock.monotonicMs(), 150000u);
}

TEST(VirtualClock, TimeStandsStillWhileAnyThreadRuns) {
  VirtualClock clock;
  const uint64_t before = clock.monotonicMs();
  Event e(clock, true, false);
  // The main thread is running, so nothing advances however long this takes.
  for (int i = 0; i < 1000; ++i) e.isSet();
  EXPECT_EQ(clock.monotonicMs(), before);
}

TEST(VirtualClock, DeadlinesWakeEarliestFirstAndTiesInOrderSet) {
  VirtualClock clock;
  std::mutex m;
  std::vector<std::string> order;
  auto sleeper = [&](std::string name, uint32_t ms) {
    return Thread::start(clock, name, [&, name, ms] {
      clock.sleep(ms);
      std::lock_guard lk(m);
      order.push_back(name + "@" + std::to_string(clock.monotonicMs()));
    });
  };
  // Each sleeper sets its deadline before the next starts (start, then wait for it to block).
  Event gate(clock, true, false);
  std::vector<std::shared_ptr<Thread>> threads;
  const std::pair<const char*, uint32_t> plan[] = {{"c", 300}, {"a", 100}, {"b1", 200}, {"b2", 200}};
  for (auto [name, ms] : plan) {
    threads.push_back(sleeper(name, ms));
    clock.sleep(0);
    gate.wait(1);  // lets virtual time settle: the new thread blocks in its sleep first
  }
  clock.runFor(1000);
  for (auto& t : threads) ASSERT_TRUE(t->join(0));
  // Each gate wait moved time on by 1 ms, after the sleeper had set its deadline.
  EXPECT_EQ(order, (std::vector<std::string>{"a@101", "b1@202", "b2@203", "c@300"}));
}

TEST(VirtualClock, TickWrapsAndElapsedIsTheUnsignedDifference) {
  VirtualClock::Options options;
  options.startTick = 0xFFFFFF00u;
  VirtualClock clock(options);
  const uint32_t start = clock.tickCount();
  clock.runFor(0x200);
  const uint32_t now = clock.tickCount();
  EXPECT_LT(now, start) << "the tick wrapped";
  EXPECT_EQ(static_cast<uint32_t>(now - start), 0x200u);
}

TEST(VirtualClock, SignalIsAccountedBeforeTheWokenThreadRuns) {
  // The setter ends right after the set; if the wake-up were accounted only when the
  // waiter runs, time would jump to the waiter's 10 s time-out in between.
  VirtualClock clock;
  Event e(clock, false, false, "e");
  uint32_t result = 0;
  uint64_t wokeAt = 0;
  auto waiter = Thread::start(clock, "waiter", [&] {
    result = waitForSingle(e, 10000);
    wokeAt = clock.monotonicMs();
  });
  clock.sleep(5);
  auto setter = Thread::start(clock, "setter", [&] { e.set(); });
  ASSERT_TRUE(setter->join(kInfinite));
  ASSERT_TRUE(waiter->join(kInfinite));
  EXPECT_EQ(result, kWaitObject0);
  EXPECT_EQ(wokeAt, 5u);
}

TEST(VirtualClock, RunForIsExact) {
  VirtualClock clock;
  int ticks = 0;
  Event stop(clock, true, false, "stop");
  auto poller = Thread::start(clock, "poller", [&] {
    while (!stop.wait(1500)) ++ticks;
  });
  clock.runFor(15000);
  EXPECT_EQ(clock.monotonicMs(), 15000u);
  // The poll due at 15 s was set after this thread's deadline, so it has not run yet.
  EXPECT_EQ(ticks, 9);
  clock.runFor(1);
  EXPECT_EQ(ticks, 10);
  stop.set();
  ASSERT_TRUE(poller->join(kInfinite));
  EXPECT_EQ(ticks, 10);
}

using VirtualClockDeathTest = ::testing::Test;

TEST_F(VirtualClockDeathTest, DeadlockNamesEveryThreadAndItsWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        VirtualClock clock;
        Event never(clock, true, false, "runEvent");
        CriticalSection cs(clock, "listLock");
        cs.enter();
        auto m = Thread::start(clock, "monitor", [&] { never.wait(kInfinite); });
        auto w = Thread::start(clock, "worker", [&] { cs.enter(); });
        m->join(kInfinite);
      },
      "deadlock(.|\n)*thread 'main' waits on wait for 'thread 'monitor''(.|\n)*"
      "thread 'monitor' waits on wait for 'runEvent' \\(no time-out\\)(.|\n)*"
      "thread 'worker' waits on critical section 'listLock'");
}

TEST(VirtualClock, DeadlockHandlerCanBeReplaced) {
  VirtualClock::Options options;
  options.registerCaller = false;
  VirtualClock clock(options);
  std::promise<std::string> reported;
  clock.setDeadlockHandler([&](const std::string& r) { reported.set_value(r); });
  Event never(clock, true, false, "never");
  // The only registered thread blocks for ever: that is a deadlock at once.
  auto t = Thread::start(clock, "lonely", [&] { never.wait(kInfinite); });
  const std::string report = reported.get_future().get();
  EXPECT_NE(report.find("thread 'lonely' waits on wait for 'never' (no time-out)"), std::string::npos)
      << report;
  Clock::ThreadScope main(clock, "main");
  never.set();
  EXPECT_TRUE(t->join(kInfinite));
}

}  // namespace
}  // namespace qrv::platform
