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

TEST(ShortAdapterName, KeepsUpToTheSecondSpaceAndAtMost25BytesOfWholeCharacters) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // Hangul syllables are three bytes each: the 25-byte and 30-byte edges fall inside or
  // between them depending on what comes first.
  const Case cases[] = {
      {"Built-in Wireless LAN Card", "Built-in Wireless ..."},
      {"Ethernet", "Ethernet..."},
      {"One Two", "One Two..."},
      {"Averyveryverylongadaptername Card", "Averyveryverylongadaptern..."},
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy..."},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxy..."},
      {"", "..."},
      // 8 syllables are 24 bytes; the ninth would end at byte 27.
      {"가나다라마바사아자차카", "가나다라마바사아..."},
      // One ASCII byte first: 1 + 24 bytes end exactly at 25.
      {"A가나다라마바사아자차카", "A가나다라마바사아..."},
      // Two first: byte 25 is inside the eighth syllable.
      {"AB가나다라마바사아자차카", "AB가나다라마바사..."},
      {"인텔 무선 랜 카드", "인텔 무선 ..."},
      // The second space lies past the first 30 bytes: the 25-byte cut decides, and it
      // falls between syllables here.
      {"무선랜카드 프로와이어리스 어댑터", "무선랜카드 프로와..."},
      // The second space at byte 29: kept by the 30-byte cut, past the 25-byte one, which
      // falls inside the fifth syllable.
      {"ABCDEFGHIJ 가나다라마바 사아자", "ABCDEFGHIJ 가나다라..."},
  };
  for (const Case& c : cases) EXPECT_EQ(shortAdapterName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace qrv::engine
