// The retry schedule of automatic switching and the tray's short adapter names.

#include "engine/monitor_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrv::engine {
namespace {

// Counts 0 to 9 index the ten waits directly; larger ones wrap into the tail. Without power
// saving, count 12 gives 12 % 6 + 4 = 4, so 10 seconds; with it, 12 % 4 + 6 = 6, so 20 seconds.
TEST(RetrySchedule, WaitsFollowTheRepeatCountAndWrapPastNine) {
  struct Case {
    bool powerSaving;
    std::vector<uint32_t> waitsSeconds;  // for applyRepeat 0, 1, 2, ...
  };
  const Case cases[] = {
      {false, {2, 3, 5, 5, 10, 20, 45, 80, 110, 150, 110, 150, 10, 20, 45, 80, 110, 150, 10, 20}},
      {true, {2, 2, 3, 5, 10, 15, 20, 25, 30, 45, 30, 45, 20, 25, 30, 45, 20, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.powerSaving ? "power saving on" : "power saving off");
    for (uint32_t r = 0; r < c.waitsSeconds.size(); ++r) {
      EXPECT_EQ(retryWaitMs(r, c.powerSaving), c.waitsSeconds[r] * 1000) << "applyRepeat " << r;
    }
  }
}

TEST(RetrySchedule, TheIndexStaysInTheTableForAnyRepeatCount) {
  // 10 is the first count that wraps, and the last value is the largest a uint32_t can hold.
  for (uint32_t r : {10u, 13u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_GE(retryIndex(r, true), 6u);
    EXPECT_LE(retryIndex(r, true), 9u);
    EXPECT_GE(retryIndex(r, false), 4u);
    EXPECT_LE(retryIndex(r, false), 9u);
  }
}

TEST(ShortAdapterName, KeepsUpToTheSecondSpaceAndAtMost25Characters) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // The second space itself is kept, hence the gap before the dots in the first row. The dots are
  // added even when nothing was cut or the name is empty.
  const Case cases[] = {
      {"Built-in Wireless LAN Card", "Built-in Wireless ..."},
      {"Ethernet", "Ethernet..."},
      {"One Two", "One Two..."},
      {"Averyveryverylongadaptername Card", "Averyveryverylongadaptern..."},
      {"", "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(shortAdapterName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace qrv::engine
