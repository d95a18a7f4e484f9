// The same cases on the real and on the virtual clock: what the program relies on from
// events, multiple waits, critical sections and threads. Time-outs on the real clock are
// short; no case depends on how the operating system schedules threads.

#include "platform/real_clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace qrv::platform {
namespace {

enum class Kind { Real, Virtual };

class SyncContract : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Real) {
      clock_ = std::make_unique<RealClock>();
      scope_ = std::make_unique<Clock::ThreadScope>(*clock_, "main");
    } else {
      clock_ = std::make_unique<VirtualClock>();
    }
  }
  void TearDown() override {
    scope_.reset();
    clock_.reset();
  }
  Clock& clock() { return *clock_; }

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Clock::ThreadScope> scope_;
};

// Returns once `count` registered threads are blocked in the wait described as `what`.
// On the virtual clock time moves only when every thread is blocked, so a sleep is
// enough; on the real clock the threads' state is watched until it shows them so.
void waitUntilBlocked(Clock& clock, const std::string& what, size_t count) {
  const std::string needle = "waits on " + what;
  const auto blocked = [&] {
    const std::string threads = clock.describeThreads();
    size_t n = 0;
    for (size_t at = threads.find(needle); at != std::string::npos; at = threads.find(needle, at + 1)) ++n;
    return n;
  };
  if (clock.isVirtual()) {
    clock.sleep(1);
    ASSERT_EQ(blocked(), count) << clock.describeThreads();
    return;
  }
  while (blocked() < count) std::this_thread::yield();
}

TEST_P(SyncContract, ManualResetEventReleasesEveryWaiterAndStaysSet) {
  Event go(clock(), true, false, "go");
  std::atomic<int> released{0};
  auto a = Thread::start(clock(), "a", [&] { if (go.wait(kInfinite)) ++released; });
  auto b = Thread::start(clock(), "b", [&] { if (go.wait(kInfinite)) ++released; });
  waitUntilBlocked(clock(), "wait for 'go'", 2);
  go.set();
  ASSERT_TRUE(a->join(5000));
  ASSERT_TRUE(b->join(5000));
  EXPECT_EQ(released.load(), 2);
  EXPECT_TRUE(go.isSet());
  EXPECT_EQ(waitForSingle(go, 0), kWaitObject0);
}

TEST_P(SyncContract, AutoResetEventReleasesOneWaiterPerSet) {
  Event item(clock(), false, false, "item");
  Event done(clock(), false, false, "done");
  std::atomic<int> taken{0};
  auto body = [&] {
    if (item.wait(kInfinite)) {
      ++taken;
      done.set();
    }
  };
  auto a = Thread::start(clock(), "a", body);
  auto b = Thread::start(clock(), "b", body);
  // Both must be waiting when the event is set, or the first to come would take the
  // set alone even if a set released every waiter.
  waitUntilBlocked(clock(), "wait for 'item'", 2);
  item.set();
  ASSERT_TRUE(done.wait(5000));
  // The second waiter stays blocked: the set was consumed by the first.
  Waitable* both[] = {a.get(), b.get()};
  const uint32_t first = waitForMultiple(both, 5000);
  ASSERT_LT(first, 2u);
  Waitable* other = both[1 - first];
  EXPECT_EQ(waitForSingle(*other, 30), kWaitTimeout);
  EXPECT_EQ(taken.load(), 1);
  EXPECT_FALSE(item.isSet());
  item.set();
  EXPECT_EQ(waitForSingle(*other, 5000), kWaitObject0);
  EXPECT_EQ(taken.load(), 2);
}

TEST_P(SyncContract, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
  Event e0(clock(), false, false, "e0"), e1(clock(), false, false, "e1"), e2(clock(), true, false, "e2");
  Waitable* all[] = {&e0, &e1, &e2};
  e2.set();
  e1.set();
  EXPECT_EQ(waitForMultiple(all, 0), kWaitObject0 + 1);
  EXPECT_FALSE(e1.isSet()) << "auto-reset event returned by the wait is consumed";
  EXPECT_TRUE(e2.isSet());
  EXPECT_EQ(waitForMultiple(all, 0), kWaitObject0 + 2);
  EXPECT_TRUE(e2.isSet()) << "manual-reset event stays set";
  e0.set();
  e1.set();
  EXPECT_EQ(waitForMultiple(all, 0), kWaitObject0);
  EXPECT_TRUE(e1.isSet()) << "an object that did not win is left alone";
}

TEST_P(SyncContract, WaitOnSeveralIsReleasedBySignalFromAnotherThread) {
  Event e0(clock(), false, false, "e0"), e1(clock(), false, false, "e1");
  auto setter = Thread::start(clock(), "setter", [&] { e1.set(); });
  Waitable* both[] = {&e0, &e1};
  EXPECT_EQ(waitForMultiple(both, 5000), kWaitObject0 + 1);
  EXPECT_FALSE(e1.isSet());
  EXPECT_TRUE(setter->join(5000));
}

TEST_P(SyncContract, TimeOutReportsTimeoutAfterTheInterval) {
  Event never(clock(), true, false, "never");
  const uint32_t before = clock().tickCount();
  EXPECT_EQ(waitForSingle(never, 40), kWaitTimeout);
  EXPECT_GE(static_cast<uint32_t>(clock().tickCount() - before), 40u);
  EXPECT_EQ(waitForSingle(never, 0), kWaitTimeout);
}

TEST_P(SyncContract, BadWaitListsFail) {
  EXPECT_EQ(waitForMultiple({}, 0), kWaitFailed);
  Waitable* withNull[] = {nullptr};
  EXPECT_EQ(waitForMultiple(withNull, 0), kWaitFailed);
  VirtualClock::Options options;
  options.registerCaller = false;
  VirtualClock otherClock(options);
  Event mine(clock(), true, true), foreign(otherClock, true, true);
  Waitable* mixed[] = {&mine, &foreign};
  EXPECT_EQ(waitForMultiple(mixed, 0), kWaitFailed);
}

TEST_P(SyncContract, CriticalSectionIsRecursiveAndExclusive) {
  CriticalSection cs(clock(), "list");
  cs.enter();
  cs.enter();
  std::atomic<bool> triedWhileHeld{true};
  auto probe = Thread::start(clock(), "probe", [&] { triedWhileHeld = cs.tryEnter(); });
  ASSERT_TRUE(probe->join(5000));
  EXPECT_FALSE(triedWhileHeld.load());
  cs.leave();
  auto probe2 = Thread::start(clock(), "probe2", [&] { triedWhileHeld = cs.tryEnter(); });
  ASSERT_TRUE(probe2->join(5000));
  EXPECT_FALSE(triedWhileHeld.load()) << "still held once after two enters and one leave";
  cs.leave();

  int counter = 0;
  auto worker = [&] {
    for (int i = 0; i < 2000; ++i) {
      CriticalSectionLock hold(cs);
      counter = counter + 1;
    }
  };
  auto w1 = Thread::start(clock(), "w1", worker);
  auto w2 = Thread::start(clock(), "w2", worker);
  ASSERT_TRUE(w1->join(10000));
  ASSERT_TRUE(w2->join(10000));
  EXPECT_EQ(counter, 4000);
  EXPECT_TRUE(cs.tryEnter());
  cs.leave();
}

TEST_P(SyncContract, CriticalSectionWaiterGetsTheLockWhenReleased) {
  CriticalSection cs(clock(), "cs");
  Event inside(clock(), true, false, "inside");
  cs.enter();
  auto t = Thread::start(clock(), "t", [&] {
    cs.enter();
    inside.set();
    cs.leave();
  });
  EXPECT_FALSE(inside.wait(30));
  cs.leave();
  EXPECT_TRUE(inside.wait(5000));
  EXPECT_TRUE(t->join(5000));
}

TEST_P(SyncContract, JoinIsBoundedAndThreadIsWaitable) {
  Event release(clock(), true, false, "release");
  auto t = Thread::start(clock(), "worker", [&] { release.wait(kInfinite); });
  EXPECT_FALSE(t->join(30));
  EXPECT_FALSE(t->finished());
  release.set();
  EXPECT_TRUE(t->join(5000));
  EXPECT_TRUE(t->finished());
  EXPECT_EQ(waitForSingle(*t, 0), kWaitObject0) << "a finished thread stays signalled";
}

TEST_P(SyncContract, DroppedThreadRunsToItsEnd) {
  auto finished = std::make_shared<Event>(clock(), true, false, "finished");
  Thread::start(clock(), "detached", [finished] { finished->set(); });
  EXPECT_TRUE(finished->wait(5000));
}

// The clock goes while a dropped thread is still running (not waiting on the clock):
// when its body returns, the thread must leave without touching the clock.
TEST_P(SyncContract, DroppedThreadThatEndsAfterItsClockLeavesItAlone) {
  // Set once the thread's last reference, held by the running thread, is gone.
  struct Sentinel {
    std::promise<void> gone;
    ~Sentinel() { gone.set_value(); }
  };
  auto sentinel = std::make_shared<Sentinel>();
  std::future<void> threadGone = sentinel->gone.get_future();
  std::promise<void> clockGone;
  std::shared_future<void> mayEnd = clockGone.get_future().share();
  Event started(clock(), true, false, "started");
  Thread::start(clock(), "outlives its clock", [&started, mayEnd, sentinel = std::move(sentinel)] {
    started.set();
    mayEnd.wait();
  });
  ASSERT_TRUE(started.wait(5000));
  scope_.reset();
  clock_.reset();
  clockGone.set_value();
  threadGone.wait();
}

INSTANTIATE_TEST_SUITE_P(BothClocks, SyncContract, ::testing::Values(Kind::Real, Kind::Virtual),
                         [](const ::testing::TestParamInfo<Kind>& p) { return p.param == Kind::Real ? "Real" : "Virtual"; });

}  // namespace
}  // namespace qrv::platform
