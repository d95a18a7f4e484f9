// Messages between threads, window timers and modal loops on virtual time.

#include "framework_fixture.h"

#include "framework/form.h"
#include "framework/message_queue.h"
#include "platform/real_clock.h"
#include "platform/thread.h"

#include <QWidget>

#include <atomic>
#include <thread>

namespace qrv::framework::testing {
namespace {

class MessageLoopTest : public FrameworkTest {};

// The loop waits on the queue's ready event whenever the queue looks empty, so the event
// must never stay set on an empty queue: the loop would spin without letting time move.
// A worker puts while the user-interface side takes the way the dispatcher does (looking
// at the size first); after every round the event must say what the queue holds.
TEST(MessageQueueTest, ReadyEventNeverStaysSetOnAnEmptyQueue) {
  platform::RealClock clock;
  MessageQueue queue(clock);
  constexpr int kRounds = 20000;
  constexpr int kItemsPerRound = 3;
  std::atomic<int> go{-1}, finished{-1};
  std::thread producer([&] {
    for (int round = 0; round < kRounds; ++round) {
      while (go.load() != round) std::this_thread::yield();
      for (int i = 0; i < kItemsPerRound; ++i) queue.put(QueueItem{});
      finished.store(round);
    }
  });
  int stale = 0;
  for (int round = 0; round < kRounds; ++round) {
    go.store(round);
    for (int taken = 0; taken < kItemsPerRound;) {
      for (size_t n = queue.size(); n > 0; --n) {
        QueueItem item;
        if (queue.takeOne(&item)) ++taken;
      }
    }
    while (finished.load() != round) std::this_thread::yield();
    if (queue.readyEvent().isSet() != queue.pending()) ++stale;
  }
  producer.join();
  EXPECT_EQ(stale, 0) << "rounds that left the ready event out of step with the queue";
}

TEST_F(MessageLoopTest, PostFromWorkerDoesNotWaitAndArrivesWithItsParameters) {
  auto w = makeTopLevel(*app_, "Target", "t");
  std::vector<std::pair<WParam, LParam>> got;
  std::thread::id handledOn;
  w->setHandler(kWmUser + 5, [&](WParam wp, LParam lp) {
    got.emplace_back(wp, lp);
    handledOn = std::this_thread::get_id();
    return LResult{0};
  });
  bool posted = false;
  const WindowHandle h = w->handle();
  auto worker = platform::Thread::start(clock_, "worker", [&] { posted = app_->post(h, kWmUser + 5, 7, -3); });
  // The user-interface thread does not pump while it waits here: a post that waited for
  // its handling could never return.
  ASSERT_TRUE(worker->join(1000));
  EXPECT_TRUE(posted);
  EXPECT_TRUE(got.empty());
  app_->runFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::pair<WParam, LParam>{7, -3}));
  EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(MessageLoopTest, SendFromWorkerBlocksUntilHandledAndReturnsTheResult) {
  auto w = makeTopLevel(*app_, "Target", "t");
  bool handled = false;
  w->setHandler(kWmUser + 1, [&](WParam wp, LParam lp) {
    handled = true;
    return static_cast<LResult>(wp + static_cast<WParam>(lp));
  });
  std::atomic<LResult> result{0};
  std::atomic<bool> sawHandled{false};
  const WindowHandle h = w->handle();
  auto worker = platform::Thread::start(clock_, "apply worker", [&] {
    result = app_->send(h, kWmUser + 1, 40, 2);
    sawHandled = handled;
  });
  // Not pumping: the send stays blocked, and the wait is named for a deadlock report.
  EXPECT_FALSE(worker->join(50));
  const std::string threads = clock_.describeThreads();
  EXPECT_NE(threads.find("'apply worker' waits on wait for 'send of message 0x0401 to window"), std::string::npos)
      << threads;
  app_->runFor(1);
  ASSERT_TRUE(worker->join(1000));
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(sawHandled.load());
}

TEST_F(MessageLoopTest, SendToAGoneWindowReturnsZeroAndPostFails) {
  auto w = makeTopLevel(*app_, "Target", "t");
  const WindowHandle h = w->handle();
  w->destroy();
  EXPECT_FALSE(app_->post(h, kWmUser + 1));
  LResult r = -1;
  auto worker = platform::Thread::start(clock_, "worker", [&] { r = app_->send(h, kWmUser + 1); });
  ASSERT_TRUE(worker->join(1000));
  EXPECT_EQ(r, 0);
}

// A window that records on which thread its operations reached Qt.
class RecordingWindow : public Window {
 public:
  using Window::Window;
  std::thread::id shownOn;
  std::thread::id createdOn;

 protected:
  void onCreate() override { createdOn = std::this_thread::get_id(); }
  void onShowChanged(bool) override { shownOn = std::this_thread::get_id(); }
};

TEST_F(MessageLoopTest, WindowOperationsFromWorkerRunOnTheUserInterfaceThread) {
  RecordingWindow w(*app_);
  std::string titleSeen;
  Rect rectSeen;
  auto worker = platform::Thread::start(clock_, "worker", [&] {
    CreateParams p;
    p.className = "Made by worker";
    p.title = "first";
    p.rect = Rect{5, 6, 105, 56};
    w.create(p);
    w.setTitle("from worker");
    w.show(ShowCommand::Normal);
    w.move(Rect{20, 30, 220, 130});
    titleSeen = w.title();
    rectSeen = w.rect();
  });
  EXPECT_FALSE(worker->join(20));  // waiting for the user-interface thread
  app_->runFor(10);
  ASSERT_TRUE(worker->join(1000));
  EXPECT_EQ(w.createdOn, std::this_thread::get_id());
  EXPECT_EQ(w.shownOn, std::this_thread::get_id());
  EXPECT_EQ(titleSeen, "from worker");
  EXPECT_EQ(rectSeen, (Rect{20, 30, 220, 130}));
  ASSERT_NE(w.widget(), nullptr);
  EXPECT_EQ(w.widget()->windowTitle().toStdString(), "from worker");
  EXPECT_EQ(w.widget()->geometry(), QRect(20, 30, 200, 100));
  EXPECT_TRUE(w.visible());
}

TEST_F(MessageLoopTest, TimersFireAtTheirPeriodsUntilKilled) {
  auto w = makeTopLevel(*app_, "Timed", "t");
  const uint64_t start = clock_.monotonicMs();
  std::vector<std::pair<uint32_t, uint64_t>> ticks;
  w->setHandler(kWmTimer, [&](WParam id, LParam) {
    ticks.emplace_back(static_cast<uint32_t>(id), clock_.monotonicMs() - start);
    if (id == 2 && std::count_if(ticks.begin(), ticks.end(), [](auto& t) { return t.first == 2; }) == 3) {
      w->killTimer(2);
    }
    return LResult{0};
  });
  ASSERT_TRUE(w->setTimer(1, 40));
  ASSERT_TRUE(w->setTimer(2, 100));
  app_->runFor(400);
  std::vector<std::pair<uint32_t, uint64_t>> expected = {
      {1, 40}, {1, 80}, {2, 100}, {1, 120}, {1, 160}, {1, 200}, {2, 200},
      {1, 240}, {1, 280}, {2, 300}, {1, 320}, {1, 360}, {1, 400}};
  EXPECT_EQ(ticks, expected);
  // Restarting a timer starts its period again from now.
  ticks.clear();
  app_->runFor(10);
  ASSERT_TRUE(w->setTimer(1, 40));
  app_->runFor(45);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].second, 450u);
  EXPECT_FALSE(w->killTimer(9));
}

TEST_F(MessageLoopTest, TimersOfADestroyedWindowStop) {
  auto w = makeTopLevel(*app_, "Timed", "t");
  int ticks = 0;
  w->setHandler(kWmTimer, [&](WParam, LParam) {
    ++ticks;
    return LResult{0};
  });
  w->setTimer(1, 10);
  app_->runFor(35);
  w->destroy();
  app_->runFor(100);
  EXPECT_EQ(ticks, 3);
}

TEST_F(MessageLoopTest, ModalLoopsKeepDispatchingTimersPostsAndSends) {
  auto owner = makeTopLevel(*app_, "Owner", "owner");
  owner->show(ShowCommand::Normal);
  Dialog dialog(*app_, 904);
  auto other = makeTopLevel(*app_, "Other", "other");
  int ticks = 0;
  int nestedTicks = 0;
  LResult sendResult = 0;
  bool ownerDisabledDuringModal = false;
  std::shared_ptr<platform::Thread> worker;
  other->setHandler(kWmTimer, [&](WParam, LParam) {
    ++ticks;
    if (ticks == 2) {
      ownerDisabledDuringModal = !owner->enabled();
      // A second modal level inside the first: a nested dialog ended by its own timer.
      Dialog inner(*app_, 904);
      auto closer = makeTopLevel(*app_, "Closer", "c");
      closer->setHandler(kWmTimer, [&](WParam, LParam) {
        ++nestedTicks;
        if (nestedTicks == 3) inner.endDialog(kIdYes);
        return LResult{0};
      });
      closer->setTimer(1, 10);
      EXPECT_EQ(inner.runModal(&dialog), kIdYes);
    }
    if (ticks == 4) {
      const WindowHandle h = other->handle();
      worker = platform::Thread::start(clock_, "worker", [&, h] { sendResult = app_->send(h, kWmUser + 9); });
    }
    return LResult{0};
  });
  other->setHandler(kWmUser + 9, [&](WParam, LParam) {
    dialog.endDialog(77);
    return LResult{5};
  });
  other->setTimer(1, 100);
  const uint64_t start = clock_.monotonicMs();
  EXPECT_EQ(dialog.runModal(owner.get()), 77);
  ASSERT_TRUE(worker && worker->join(1000));
  EXPECT_EQ(sendResult, 5);
  EXPECT_EQ(nestedTicks, 3);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(clock_.monotonicMs() - start, 400u);
  EXPECT_TRUE(ownerDisabledDuringModal);
  EXPECT_TRUE(owner->enabled());
  EXPECT_FALSE(dialog.exists());
}

TEST_F(MessageLoopTest, QuitEndsTheLoopAndModalLoopsWithItsCode) {
  auto w = makeTopLevel(*app_, "Q", "q");
  Dialog dialog(*app_, 904);
  w->setHandler(kWmTimer, [&](WParam, LParam) {
    app_->postQuit(3);
    return LResult{0};
  });
  w->setTimer(1, 50);
  EXPECT_EQ(dialog.runModal(nullptr), -1);  // the quit ended the modal loop
  EXPECT_EQ(app_->run(), 3);
  EXPECT_EQ(app_->exitCode(), 3);
}

}  // namespace
}  // namespace qrv::framework::testing

namespace qrv::framework::testing {
namespace {

// Both drivers on real time (Qt's loop for interactive use, ours on the real clock):
// queue items from another thread wake them, modal loops nest, and a quit ends them.
// Nothing here waits for a time to pass.
class RealTimeLoopTest : public ::testing::TestWithParam<LoopKind> {
 protected:
  static void SetUpTestSuite() { qtApp(); }
  RealTimeLoopTest() {
    ApplicationOptions o;
    o.clock = &clock_;
    o.trace = &trace_;
    o.desktop = &desktop_;
    o.loop = GetParam();
    app_ = std::make_unique<Application>(o);
  }
  platform::RealClock clock_;
  platform::Trace trace_{clock_};
  FixedDesktop desktop_;
  std::unique_ptr<Application> app_;
};

TEST_P(RealTimeLoopTest, WorkerSendsAndPostsWakeTheLoopAndAModalLoopNests) {
  auto w = makeTopLevel(*app_, "Target", "t");
  std::vector<std::string> log;
  LResult sent = 0;
  w->setHandler(kWmUser + 1, [&](WParam wp, LParam) {
    log.push_back("send " + std::to_string(wp));
    return LResult{11};
  });
  w->setHandler(kWmUser + 2, [&](WParam, LParam) {
    log.push_back("post");
    // A nested loop inside a handler, ended by a message the worker posts next.
    const bool ended = app_->runModal([&] { return log.back() == "end modal"; });
    log.push_back(ended ? "modal done" : "modal quit");
    app_->postQuit(4);
    return LResult{0};
  });
  w->setHandler(kWmUser + 3, [&](WParam, LParam) {
    log.push_back("end modal");
    return LResult{0};
  });
  const WindowHandle h = w->handle();
  auto worker = platform::Thread::start(clock_, "worker", [&] {
    sent = app_->send(h, kWmUser + 1, 5);
    app_->post(h, kWmUser + 2);
    app_->post(h, kWmUser + 3);
  });
  EXPECT_EQ(app_->run(), 4);
  ASSERT_TRUE(worker->join());
  EXPECT_EQ(sent, 11);
  EXPECT_EQ(log, (std::vector<std::string>{"send 5", "post", "end modal", "modal done"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, RealTimeLoopTest, ::testing::Values(LoopKind::Qt, LoopKind::Clock),
                         [](const ::testing::TestParamInfo<LoopKind>& driver) {
                           return std::string(driver.param == LoopKind::Qt ? "QtLoop" : "ClockLoop");
                         });

}  // namespace
}  // namespace qrv::framework::testing
