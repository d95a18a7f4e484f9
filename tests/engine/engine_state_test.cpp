// Engine state: the status helpers that every engine step writes through, and the
// whole-text rule of the adapters' text fields under a writer on another thread.

#include "engine/engine_state.h"

#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qrv::engine {
namespace {

using netconfig::testing::Discovery;

/// The main page's lines as a test sees them.
class RecordedLines final : public PageLines {
 public:
  void setStatusLine(std::string_view text) override { status.emplace_back(text); }
  void setProfileLine(std::string_view text) override { profile.emplace_back(text); }
  std::vector<std::string> status, profile;
};

class EngineStateTest : public ::testing::Test {
 protected:
  EngineStateTest() : catalogue_(common::Language::English, noticeStyle_) {}
  void SetUp() override { d_.table.discover(); }

  std::atomic<int32_t> noticeStyle_{0};
  common::MessageCatalogue catalogue_;
  Discovery d_{sim::test::kBaseScenario};
  EngineState state_{d_.book.clock, d_.table, catalogue_, d_.book.trace};
};

TEST_F(EngineStateTest, HelpersWriteTheAdapterAndThePageLineOfTheShownAdapterOnly) {
  RecordedLines page;
  state_.attachPage(&page);
  AdapterEntry* wlan = &d_.table.at(0);
  AdapterEntry* eth = &d_.table.at(1);
  state_.currentAdapter = wlan;

  state_.setStatus(wlan, 29);
  state_.setStatus(eth, 30);
  state_.setProfileLine(wlan, "Home");
  state_.setProfileLine(eth, "Office LAN");
  state_.setStatus(nullptr, 29);  // no adapter: nothing changes

  EXPECT_EQ(wlan->statusText.get(), catalogue_.text(29));
  EXPECT_EQ(eth->statusText.get(), catalogue_.text(30));
  EXPECT_EQ(wlan->profileName.get(), "Home");
  EXPECT_EQ(eth->profileName.get(), "Office LAN");
  EXPECT_EQ(page.status, (std::vector<std::string>{catalogue_.text(29)}));
  EXPECT_EQ(page.profile, (std::vector<std::string>{"Home"}));
  EXPECT_TRUE(d_.book.traced(std::string("status: adapter 1: ") + catalogue_.text(30)));

  // The page line shows what the field holds: a long name cut on a character boundary.
  const std::string korean = "가나다라마바사아자차카타파하";  // 42 bytes
  state_.setProfileLine(wlan, korean);
  EXPECT_EQ(page.profile.back(), korean.substr(0, 30));
  EXPECT_EQ(wlan->profileName.get().size(), 30u);

  state_.attachPage(nullptr);
  state_.setStatus(wlan, 30);
  EXPECT_EQ(page.status.size(), 1u);
  EXPECT_EQ(wlan->statusText.get(), catalogue_.text(30));
}

TEST_F(EngineStateTest, StartsAsTheViewIsConstructed) {
  EXPECT_TRUE(state_.quietReconfigure.load());
  EXPECT_FALSE(state_.probeRunning.load());
  EXPECT_EQ(state_.currentAdapter.load(), nullptr);
  EXPECT_FALSE(state_.runEvent.isSet());
  EXPECT_FALSE(state_.listRebuildEvent.isSet());
  EXPECT_FALSE(state_.probeStopEvent.isSet());
  EXPECT_TRUE(state_.listLock.tryEnter());
  state_.listLock.leave();
}

// A reader on another thread sees one text or the other, never a mix: two texts of
// different lengths and bytes written in turn while the reader looks.
TEST(AdapterEntryText, AReaderNeverSeesHalfAWrite) {
  AdapterEntry entry;
  const std::string a(63, 'a');
  const std::string b = "short b";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200000; ++i) entry.statusText = (i % 2) ? a : b;
    done = true;
  });
  int torn = 0;
  while (!done) {
    const std::string seen = entry.statusText.get();
    if (!seen.empty() && seen != a && seen != b) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace qrv::engine
