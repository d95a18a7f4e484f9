// Wireless control against the simulated notebook: which OIDs a join, an ad hoc build
// and the radio operations set, in which order and with which values, the status texts,
// the results, and the waits on the virtual clock. Key text rules and the scan-list
// walk are checked on bytes.

#include "driver/bssid_list.h"
#include "driver/driver_channel.h"
#include "driver/ndis_oids.h"
#include "driver/wireless_control.h"
#include "tests/sim/notebook_builder.h"
#include "tests/sim/sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::driver {
namespace {

using sim::test::Notebook;

// The networks in the air; the adapter's extra scenario lines come from each case.
constexpr const char* kAir = R"(
[[networks]]
ssid = "open-net"
bssid = "00:11:22:33:44:01"

[[networks]]
ssid = "wep40"
bssid = "00:11:22:33:44:02"
encryption = "wep"
wep_key = "A1B2C3D4E5"

[[networks]]
ssid = "wep104"
bssid = "00:11:22:33:44:03"
encryption = "wep"
wep_key_text = "thirteenchars"

[[networks]]
ssid = "psk-net"
bssid = "00:11:22:33:44:04"
auth = "wpa-psk"
encryption = "tkip"

[[networks]]
ssid = "peer-adhoc"
bssid = "02:11:22:33:44:05"
mode = "adhoc"

[services]
wzcsvc = "stopped"
)";

std::string scenario(const std::string& adapterExtra) {
  sim::test::AdapterSpec wlan{.id = "wlan",
                              .guid = "{11111111-2222-3333-4444-555555555555}",
                              .description = "Test wireless",
                              .kind = "wireless",
                              .more = adapterExtra};
  if (adapterExtra.find("bands") == std::string::npos) wlan.bands = R"(["b", "g"])";  // unless the case names its own
  return std::string(kAir) + sim::test::NotebookBuilder().adapter(wlan).toml();
}

/// Records the status messages in order.
struct StatusLog : AdapterStatus {
  // Message numbers in the order they were set, so a test can check the sequence as well as the
  // last one.
  std::vector<int> messages;
  // The answer of isCurrent(), which decides whether a restart shows the adapter as disconnected.
  bool current = true;
  void setStatus(AdapterEntry*, int message) override { messages.push_back(message); }
  void setProfileLine(AdapterEntry*, std::string_view) override {}
  bool isCurrent(const AdapterEntry*) const override { return current; }
};

/// A random source that hands out a known series and counts what was asked of it.
struct CountingRandom : platform::RandomBytes {
  size_t bytesAsked = 0;
  uint8_t next = 0;
  void fill(uint8_t* out, size_t count) override {
    bytesAsked += count;
    // Runs 0, 1, 2 and so on across calls, and wraps to 0 after 255.
    for (size_t i = 0; i < count; ++i) out[i] = next++;
  }
};

/// A notebook with the channel opened and wireless control over it.
struct Rig {
  // Builds the chain a test drives: simulated notebook, opened channel, wireless control, and an
  // adapter entry that matches the scenario. The callbacks capture this, so a test can change
  // exclusive after construction and read the counters later, but a Rig must not be copied or
  // moved.
  explicit Rig(const std::string& adapterExtra)
      : book(scenario(adapterExtra)),
        channel(DriverChannel::Ports{book.clock, book.nb().deviceFiles(), book.nb().serviceManager(), book.handles}),
        control(WirelessControl::Ports{channel, book.clock, status, book.trace, random, [this] { return exclusive; },
                                       [this] { ++demotions; }, [this](AdapterEntry&) { ++disconnectedShown; }}) {
    EXPECT_TRUE(channel.open());
    // Has to carry the GUID that scenario() writes, since requests find the adapter by this name.
    entry.deviceName = "\\DEVICE\\{11111111-2222-3333-4444-555555555555}";
    entry.wireless = 1;
    // Taken from the same text as the simulated adapter, so the entry and the adapter agree on
    // WPA.
    entry.wpaSupported = adapterExtra.find("wpa = false") == std::string::npos ? 1 : 0;
    book.run(10);  // the first background scan
  }

  /// The wireless channel's set lines, without the channel name.
  std::vector<std::string> sets() const {
    // Failed sets are listed too, with " failed" at the end. The 10 characters cut off are
    // "wireless: ".
    std::vector<std::string> out;
    for (const std::string& l : book.trace.channel("wireless")) {
      if (l.rfind("wireless: set ", 0) == 0) out.push_back(l.substr(10));
    }
    return out;
  }

  // Members are built in this order: the channel needs the notebook, and the control needs the
  // channel, the status log and the random source. Moving one below its user would hand out a
  // reference to an object not yet built.
  Notebook book;
  StatusLog status;
  CountingRandom random;
  bool exclusive = true;
  int demotions = 0;
  int disconnectedShown = 0;
  DriverChannel channel;
  WirelessControl control;
  AdapterEntry entry;
};

// Filled by position in the cases, so the order of the members counts: {"wep40", 0, 0, 0, 1, 1,
// "..."} is an infrastructure join with encryption 1 and key index 1. Members left out are zero or
// empty.
struct Profile {
  const char* ssid;
  uint32_t adHoc = 0, construct = 0, auth = 0, encryption = 0, keyIndex = 0;
  const char* keyData = "";
};

// Writes the seven profile fields and nothing else. Fields such as builtIn, applyRepeat and
// powerSaving keep their values, so tests set them separately.
void load(AdapterEntry& e, const Profile& p) {
  e.ssid = p.ssid;
  e.adHoc = p.adHoc;
  e.constructAdhoc = p.construct;
  e.authMode = p.auth;
  e.encryption = p.encryption;
  e.keyIndex = p.keyIndex;
  e.keyData = p.keyData;
}

// The order is mode, authentication, key, encryption, and the SSID last, because setting the SSID
// is what starts the join and the rest must be in place by then. A failed set ends the sequence:
// when the authentication mode fails, neither encryption nor SSID follows.
TEST(WirelessControl, SetNetworkSetsTheOidsInOrder) {
  struct Case {
    const char* what;
    std::string adapterExtra;
    Profile profile;
    bool exclusive;
    // 0 for success, 10 for a failed set, a missing connect or an ad hoc network not found. An ad
    // hoc build whose name is in use also gives 0, although nothing was set.
    int result;
    // 12 comes first in these cases. A failed set adds 15. A connect that does not come adds 17,
    // but only in exclusive mode.
    std::vector<int> statuses;
    // The stored key index counts from 1 while the driver's counts from 0 with the top bit set, so
    // 1 goes out as 0x80000000 and 2 as 0x80000001. With WPA support the key travels by ADD_KEY,
    // without it by ADD_WEP.
    std::vector<std::string> sets;
  } cases[] = {
      {"open network", "", {"open-net"}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"open-net\""}},
      {"WEP 40 from hex digits of both cases, by ADD_KEY", "", {"wep40", 0, 0, 0, 1, 1, "a1B2c3D4e5"}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ADD_KEY index=0x80000000 key=5 bytes", "set OID_802_11_ENCRYPTION_STATUS = 0",
        "set OID_802_11_SSID \"wep40\""}},
      {"WEP 104 from text, by ADD_WEP without WPA", "wpa = false", {"wep104", 0, 0, 0, 1, 2, "thirteenchars"}, true, 0,
       {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ADD_WEP index=0x80000001 key=13 bytes", "set OID_802_11_ENCRYPTION_STATUS = 0",
        "set OID_802_11_SSID \"wep104\""}},
      {"WEP without WPA and key index 0 adds no key", "wpa = false", {"wep40", 0, 0, 0, 1, 0, "A1B2C3D4E5"}, false, 10,
       {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 0", "set OID_802_11_SSID \"wep40\""}},
      {"WPA-PSK with TKIP sets no key", "", {"psk-net", 0, 0, 4, 2, 1, "a passphrase"}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 4",
        "set OID_802_11_ENCRYPTION_STATUS = 4", "set OID_802_11_SSID \"psk-net\""}},
      {"a key that does not fit, exclusive", "", {"wep40", 0, 0, 0, 1, 1, "0000000000"}, true, 10, {12, 17},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ADD_KEY index=0x80000000 key=5 bytes", "set OID_802_11_ENCRYPTION_STATUS = 0",
        "set OID_802_11_SSID \"wep40\""}},
      {"a key that does not fit, not exclusive: no status", "", {"wep40", 0, 0, 0, 1, 1, "0000000000"}, false, 10,
       {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ADD_KEY index=0x80000000 key=5 bytes", "set OID_802_11_ENCRYPTION_STATUS = 0",
        "set OID_802_11_SSID \"wep40\""}},
      {"a network out of the adapter's bands", "bands = [\"a\"]", {"open-net"}, true, 10, {12, 17},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"open-net\""}},
      {"ad hoc join of a network in range", "", {"peer-adhoc", 1, 0}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 0", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"peer-adhoc\""}},
      {"ad hoc join of a network not found", "", {"no-such-cell", 1, 0}, true, 10, {12, 73}, {}},
      {"ad hoc build of a free name", "", {"my-cell", 1, 1}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 0", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"my-cell\""}},
      {"ad hoc build of a name in use", "", {"peer-adhoc", 1, 1}, true, 0, {12, 72}, {}},
      {"a failed set of the authentication mode", "fail_set = [{ oid = 0x0D010118, nth = 1 }]", {"open-net"}, true,
       10, {12, 15},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0 failed"}},
      {"a failed set of the key", "fail_set = [{ oid = 0x0D01011D, nth = 1 }]", {"wep40", 0, 0, 0, 1, 1, "A1B2C3D4E5"},
       true, 10, {12, 15},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ADD_KEY index=0x80000000 key=5 bytes failed"}},
      {"a failed set of the name", "fail_set = [{ oid = 0x0D010102, nth = 1 }]", {"open-net"}, true, 10, {12, 15},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"open-net\" failed"}},
      {"not-ready replies are retried", "not_ready = 2", {"open-net"}, true, 0, {12},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0",
        "set OID_802_11_ENCRYPTION_STATUS = 1", "set OID_802_11_SSID \"open-net\""}},
      {"an encryption value the editor never stores", "", {"open-net", 0, 0, 0, 7}, true, 10, {12, 15},
       {"set OID_802_11_INFRASTRUCTURE_MODE = 1", "set OID_802_11_AUTHENTICATION_MODE = 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new notebook for each case, so the "nth" counters of fail_set start again and no earlier
    // join is left over.
    Rig rig(c.adapterExtra);
    rig.exclusive = c.exclusive;
    load(rig.entry, c.profile);
    EXPECT_EQ(rig.control.setNetwork(rig.entry), c.result);
    EXPECT_EQ(rig.status.messages, c.statuses);
    EXPECT_EQ(rig.sets(), c.sets);
    // The trace may tell a key's length but not its text. A profile without a key searches for a
    // control character instead, because an empty text would be found anywhere.
    EXPECT_FALSE(rig.book.traced(c.profile.keyData[0] != '\0' ? c.profile.keyData : "\x01")) << "a key was traced";
    // The name in use returns 0 without setting a name, so an empty list of sets is left out of
    // this check.
    if (c.result == 0 && !c.sets.empty()) {
      EXPECT_EQ(rig.entry.constructedSsid.get(), c.profile.ssid);
    }
  }
}

// The waits pass on the virtual clock. The lower bound proves that the wait happens; the margin
// above it leaves room for the requests and for the steps in which the connect is polled.
TEST(WirelessControl, WaitsOfTheAdHocCasesAndTheJoin) {
  struct Case {
    const char* what;
    Profile profile;
    uint64_t minMs, maxMs;  // from the call to its return
  } cases[] = {
      {"a build returns 3000 ms after the name, without a connect", {"my-cell", 1, 1}, 3000, 3100},
      {"a name in use waits 4000 ms", {"peer-adhoc", 1, 1}, 4000, 4100},
      {"a join that fails waits the 5000 ms for the connect", {"wep40", 0, 0, 0, 1, 1, "0000000000"}, 5000, 5400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig("");
    load(rig.entry, c.profile);
    // Read after the Rig is built, because its constructor already moves the clock on.
    const uint64_t start = rig.book.clock.monotonicMs();
    rig.control.setNetwork(rig.entry);
    const uint64_t took = rig.book.clock.monotonicMs() - start;
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
  }
}

TEST(WirelessControl, AdHocNameInUseDemotesTheMarkerOnlyForTheBuiltInAdapter) {
  for (uint32_t builtIn : {0u, 1u}) {
    Rig rig("");
    load(rig.entry, {"peer-adhoc", 1, 1});
    rig.entry.builtIn = builtIn;
    EXPECT_EQ(rig.control.setNetwork(rig.entry), 0);
    // Both passes return the same result; the demotion callback runs once for the built-in adapter
    // and not at all for the other.
    EXPECT_EQ(rig.demotions, static_cast<int>(builtIn));
  }
}

TEST(WirelessControl, EmptyWepKeyIsFiveRandomBytesAtIndexZero) {
  Rig rig("");
  // Key index 3 with no key text: the index has to be changed along with the key.
  load(rig.entry, {"wep40", 0, 0, 0, 1, 3, ""});
  // The result is not checked: the made-up key is not the network's, so the join cannot succeed,
  // and what counts is what was sent.
  rig.control.setNetwork(rig.entry);
  // The entry is rewritten to index 1, which goes out as 0x80000000, the driver's index zero.
  EXPECT_EQ(rig.entry.keyIndex.load(), 1u);
  EXPECT_EQ(rig.random.bytesAsked, 5u);
  const std::vector<std::string> sets = rig.sets();
  // Guards the access to sets[2], the place of the key after the mode and the authentication.
  ASSERT_GE(sets.size(), 3u);
  EXPECT_EQ(sets[2], "set OID_802_11_ADD_KEY index=0x80000000 key=5 bytes");
}

// A repeated attempt reports 13 in place of 12. An adapter in power saving has its radio restarted
// before the join, which puts two sets in front of the usual ones; the disconnected display
// follows only when the adapter is the current one.
TEST(WirelessControl, RetryStatusAndPowerSavingRestartFirst) {
  struct Case {
    uint32_t applyRepeat, powerSaving;
    bool current;
    int firstStatus, shown;
    size_t restartSets;
  } cases[] = {
      {0, 0, true, 12, 0, 0},
      {2, 0, true, 13, 0, 0},
      {0, 1, true, 12, 1, 2},
      {0, 1, false, 12, 0, 2},
  };
  for (const Case& c : cases) {
    Rig rig("");
    rig.status.current = c.current;
    load(rig.entry, {"open-net"});
    rig.entry.applyRepeat = c.applyRepeat;
    rig.entry.powerSaving = c.powerSaving;
    // Not zero, so that finding 0 later proves the restart cleared it.
    rig.entry.lostTick = 1234;
    EXPECT_EQ(rig.control.setNetwork(rig.entry), 0);
    ASSERT_FALSE(rig.status.messages.empty());
    EXPECT_EQ(rig.status.messages.front(), c.firstStatus);
    EXPECT_EQ(rig.disconnectedShown, c.shown);
    const std::vector<std::string> sets = rig.sets();
    // An open network takes four sets: mode, authentication, encryption and SSID. The restart's
    // two come on top.
    ASSERT_EQ(sets.size(), 4 + c.restartSets);
    if (c.restartSets != 0) {
      EXPECT_EQ(sets[0], "set OID_802_11_INFRASTRUCTURE_MODE = 1");
      EXPECT_EQ(sets[1], "set OID_802_11_SSID (32 random bytes)");
      EXPECT_EQ(rig.entry.powerSaving.load(), 0u);
      EXPECT_EQ(rig.entry.lostTick.load(), 0u);
    }
  }
}

TEST(WirelessControl, RadioOperations) {
  Rig rig("");
  load(rig.entry, {"open-net"});
  // Joined first, so that the radio operations act on a connected adapter.
  ASSERT_EQ(rig.control.setNetwork(rig.entry), 0);

  rig.entry.powerSaving = 1;
  rig.entry.lostTick = 99;
  const uint64_t start = rig.book.clock.monotonicMs();
  rig.control.restartRadio(rig.entry);
  // The restart holds its caller for at least 300 ms of virtual time.
  EXPECT_GE(rig.book.clock.monotonicMs() - start, 300u);
  EXPECT_EQ(rig.entry.powerSaving.load(), 0u);
  EXPECT_EQ(rig.entry.lostTick.load(), 0u);
  EXPECT_EQ(rig.random.bytesAsked % 4, 0u);  // one word per name byte, none refused by the range
  // The name has 32 bytes and each draws a 4-byte word, so at least 128 bytes are asked for.
  EXPECT_GE(rig.random.bytesAsked, 32u * 4);

  EXPECT_TRUE(rig.control.releaseRadio(rig.entry));
  rig.control.parkOnVirtualNetwork(rig.entry);
  const std::vector<std::string> sets = rig.sets();
  // The last six sets: two from the restart, one from the release and three from parking. The four
  // of the join come before them, so the list is long enough to step back six.
  const std::vector<std::string> tail(sets.end() - 6, sets.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"set OID_802_11_INFRASTRUCTURE_MODE = 1",
                                             "set OID_802_11_SSID (32 random bytes)", "set OID_802_11_DISASSOCIATE",
                                             "set OID_802_11_INFRASTRUCTURE_MODE = 1",
                                             "set OID_802_11_BSSID F0:F0:F0:F0:F0:F0",
                                             "set OID_802_11_SSID \"!!QRV3 Virtual AP!!_1234567890\""}));
}

// Only the first DISASSOCIATE is made to fail. The second call succeeds, so a failure is reported
// for its own call and leaves nothing behind.
TEST(WirelessControl, ReleaseRadioReportsAFailedSet) {
  Rig rig("fail_set = [{ oid = 0x0D010115, nth = 1 }]");
  EXPECT_FALSE(rig.control.releaseRadio(rig.entry));
  EXPECT_TRUE(rig.control.releaseRadio(rig.entry));
}

TEST(WirelessControl, RestartNameBytesAreFrom1To31) {
  // A source whose bytes run through every value: each name byte must still land in 1..31.
  struct Sweep : platform::RandomBytes {
    uint32_t n = 0;
    void fill(uint8_t* out, size_t count) override {
      // 37 is odd and so shares no factor with 256: the bytes take on each of the 256 values
      // before they repeat.
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(n++ * 37);
    }
  } sweep;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t v = sweep.inRange(1, 31);
    ASSERT_GE(v, 1u);
    ASSERT_LE(v, 31u);
  }
  platform::SystemRandomBytes system;
  bool seen[32] = {};
  // With 4000 draws over 31 values, the chance of missing one is too small to matter, so the check
  // can demand each value from a real random source.
  for (int i = 0; i < 4000; ++i) seen[system.inRange(1, 31)] = true;
  for (int v = 1; v <= 31; ++v) EXPECT_TRUE(seen[v]) << v;
  EXPECT_FALSE(seen[0]);
}

// The length decides how a text is read. 5 or 13 characters are the key itself, even when they are
// hex digits; other lengths are read as pairs of digits. An odd last digit becomes the high half
// of its byte, so "F" gives F0 and 11 digits end in A0.
TEST(WirelessControl, KeyFromText) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", {}},
      {"abcde", {'a', 'b', 'c', 'd', 'e'}},
      {"0123456789", {0x01, 0x23, 0x45, 0x67, 0x89}},
      {"a1B2c3D4e5", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5}},
      {"A1b2C3d4E5", {0xA1, 0xB2, 0xC3, 0xD4, 0xE5}},
      {"0123456789abc", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'}},
      {"0123456789A", {0x01, 0x23, 0x45, 0x67, 0x89, 0xA0}},
      {"00112233445566778899aabbcc", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}},
      {"F", {0xF0}},
  };
  for (const Case& c : cases) {
    uint8_t out[32];
    // Filled with a value other than zero, so that the check of the remaining bytes shows
    // keyFromText() clears them itself.
    std::fill(std::begin(out), std::end(out), 0x5A);
    const size_t n = WirelessControl::keyFromText(c.text, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.text;
    // The whole 32-byte buffer is defined after the call; what lies past the key is zero.
    for (size_t i = n; i < 32; ++i) EXPECT_EQ(out[i], 0) << c.text << " byte " << i;
  }
  // A text longer than a key can be fills the 32 bytes and no more.
  uint8_t out[32];
  // 100 digits would make 50 bytes, so the conversion has to stop at the end of the buffer.
  EXPECT_EQ(WirelessControl::keyFromText(std::string(100, 'f'), out), 32u);
}

// ---- The scan list.

std::vector<uint8_t> item(const std::string& ssid, uint32_t mode, uint32_t length = 120) {
  // One scan-list item as bytes: its length at 0, the SSID's length at 12, the SSID from 16, the
  // signal strength at 52 and the network mode at 92, numbers in little-endian order.
  std::vector<uint8_t> b(length, 0);
  // A short item (the walk's bounds cases) keeps only the fields that fit in it.
  auto put = [&](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, length);
  // Written as given, even above the 32 bytes an SSID may have, to let a case announce a length
  // the parser must cut.
  put(12, static_cast<uint32_t>(ssid.size()));
  // A 40-character name runs on to byte 55 and over the signal strength at 52, so that field is
  // written after it.
  for (size_t i = 0; i < ssid.size() && 16 + i < b.size(); ++i) b[16 + i] = static_cast<uint8_t>(ssid[i]);
  put(52, static_cast<uint32_t>(-61));
  put(92, mode);
  return b;
}

// A reply with the announced count, which need not match the items that follow. padTo adds zeros
// at the end, so a case can pass the size check on the count and reach the walk itself.
std::vector<uint8_t> list(uint32_t count, const std::vector<std::vector<uint8_t>>& items, size_t padTo = 0) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0};
  for (const auto& i : items) b.insert(b.end(), i.begin(), i.end());
  if (b.size() < padTo) b.resize(padTo, 0);
  return b;
}

// The count is believed only if the reply has room for 100 bytes per item: 3 items in 250 bytes
// give none, not even the two that are there. After that, a bad item ends the walk and the ones
// before it are kept.
TEST(BssidList, TrustAndBoundsOfTheWalk) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    std::vector<std::string> names;
  } cases[] = {
      {"two items", list(2, {item("a", 1), item("b", 0)}), {"a", "b"}},
      {"3 items announced in 250 bytes", list(3, {item("a", 1, 100), item("b", 0, 100)}, 250), {}},
      {"exactly 100 bytes per item", list(2, {item("a", 1, 100), item("b", 0, 100)}), {"a", "b"}},
      {"an item shorter than its fields ends the walk", list(2, {item("a", 1), item("b", 0, 60)}, 244), {"a"}},
      {"an item running past the reply ends the walk", [] {
         std::vector<uint8_t> r = list(2, {item("a", 1), item("b", 0, 500)});
         // 4 bytes of count, the 120 of the first item and 300 of the second.
         r.resize(4 + 120 + 300);  // the second item announces 500 bytes but 300 came
         return r;
       }(), {"a"}},
      {"a zero-length item does not loop", list(2, {item("a", 1), std::vector<uint8_t>(120, 0)}), {"a"}},
      {"an SSID length above 32 is cut", list(1, {item(std::string(40, 'x'), 0)}), {std::string(32, 'x')}},
      {"a reply shorter than the count", {1, 0}, {}},
      {"an empty list", list(0, {}), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const BssidItem& i : BssidList::parse(c.reply)) names.push_back(i.ssid);
    EXPECT_EQ(names, c.names) << c.what;
  }
  const auto items = BssidList::parse(list(1, {item("cell", 0)}));
  ASSERT_EQ(items.size(), 1u);
  // Stored as an unsigned dword, so the parser has to read it back as a signed number.
  EXPECT_EQ(items[0].rssi, -61);
  EXPECT_EQ(items[0].infrastructureMode, 0u);
}

// The comparison runs over the length of the entry's name, so "peer" finds "peer-adhoc" while
// "peer-adhoc-2" does not. The mode has to fit as well: "open-net" is in range but is not ad hoc.
TEST(WirelessControl, FindAdhocMatchesAnAdHocItemByNamePrefix) {
  struct Case {
    const char* what;
    const char* ssid;
    bool found;
  } cases[] = {
      {"the whole name", "peer-adhoc", true},
      {"a prefix of the name", "peer", true},
      {"a name longer than the network's", "peer-adhoc-2", false},
      {"an infrastructure network of the name", "open-net", false},
      {"a name of nothing in range", "nobody", false},
  };
  for (const Case& c : cases) {
    // The Rig's constructor lets the first scan run, so there is a list to search without a join.
    Rig rig("");
    rig.entry.ssid = c.ssid;
    EXPECT_EQ(rig.control.findAdhoc(rig.entry), c.found) << c.what;
  }
}

}  // namespace
}  // namespace qrv::driver
