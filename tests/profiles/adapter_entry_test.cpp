// The adapter record's helpers: channels from frequencies and text fields kept whole.

#include "netconfig/adapter_entry.h"

#include <gtest/gtest.h>

#include <thread>

namespace qrv::netconfig {
namespace {

// Checks the helpers of an adapter record: the channel computed from a frequency in kHz, with 0
// where the frequency gives none, text cut at a character boundary or a NUL, and text read while
// another thread writes it.
TEST(AdapterEntry, ChannelFromFrequency) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {2412000, 1}, {2462000, 11}, {2484000, 15}, {5180000, 36}, {5805000, 161}, {5000000, 0}, {2407000, 0}};
  for (const auto& [kHz, channel] : cases) EXPECT_EQ(channelFromFrequency(kHz), channel) << kHz;
}

TEST(AdapterEntry, TextFieldsAreCutOnCharactersAndCopiedWhole) {
  AdapterEntry e;
  e.profileName = std::string(29, 'x') + "\xED\x95\x9C";  // 32 bytes, the last character cut whole
  // The three-byte character does not fit whole, so all of it goes and 29 bytes stay.
  EXPECT_EQ(e.profileName.get(), std::string(29, 'x'));
  e.ssid = std::string("net\0tail", 8);
  EXPECT_EQ(e.ssid.get(), "net");
  AdapterEntry copy = e;
  EXPECT_TRUE(copy.ssid.equals("net"));
  EXPECT_EQ(copy.rssi, -1);
}

TEST(AdapterEntry, AReaderNeverSeesHalfAWrite) {
  AdapterEntry e;
  // Both texts have the same length, so a torn read can only show as a mix of the letters.
  const std::string a(63, 'a'), b(63, 'b');
  e.statusText = a;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) e.statusText = (i % 2 != 0) ? a : b;
    stop = true;
  });
  int mixed = 0;
  while (!stop) {
    const std::string seen = e.statusText.get();
    if (seen != a && seen != b) ++mixed;
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace qrv::netconfig
