// The radio through raw OID requests: scans, associations that fit or do not, what
// disconnects, ad hoc networks, signal and speed.

#include "sim_fixture.h"

#include "platform/sync.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Opens a simulated driver as a device file, sends it raw OID requests through DriverClient and
// checks the bytes that come back. Time moves only when a test calls n.run, so a test can look at
// the state right after a request and again once the join has had time to finish. The Radio
// fixture builds a fresh notebook for each of its tests, while the fault and ad hoc suites build
// their own from other scenarios. Scan replies go through readBssidList, which turns them into
// BssItem values; the world around the adapters is altered through n.nb().changes().
struct BssItem {
  std::string ssid;
  uint32_t privacy;
  // Signed, though the reply carries a plain dword: -50 arrives as 0xFFFFFFCE and needs the cast.
  int32_t rssi;
  uint32_t networkType;
  // Frequency in kHz, not a channel number.
  uint32_t dsConfig;
  // 1 for a network with an access point, 0 for an ad hoc one.
  uint32_t infrastructure;
};

// Reads a BSSID list reply the way the program does, checking every offset.
std::vector<BssItem> readBssidList(const std::vector<uint8_t>& v) {
  std::vector<BssItem> out;
  const uint32_t count = dwordOf(v);
  // The reply is a dword count and then entries of at least 100 bytes, so three networks need 304
  // bytes or more.
  EXPECT_LE(count, (v.size() - 4) / 100);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // Offsets below count from the start of the entry. The last field read sits at 92 and ends at
    // 96, inside the 100-byte minimum.
    const uint32_t length = *wire::u32(v, at);
    EXPECT_GE(length, 100u);
    EXPECT_LE(at + length, v.size());
    const uint32_t ssidLength = *wire::u32(v, at + 12);
    EXPECT_LE(ssidLength, 32u);
    // The name occupies a fixed 32-byte field at offset 16 and is cut by its length, not by a NUL,
    // so names with any byte value survive.
    out.push_back(BssItem{std::string(v.begin() + static_cast<long>(at) + 16, v.begin() + static_cast<long>(at + 16 + ssidLength)),
                          *wire::u32(v, at + 48), static_cast<int32_t>(*wire::u32(v, at + 52)),
                          *wire::u32(v, at + 56), *wire::u32(v, at + 72), *wire::u32(v, at + 92)});
    // Entries vary in size, so the next one is found by this entry's own length.
    at += length;
  }
  return out;
}

class Radio : public ::testing::Test {
 protected:
  // The extra text is appended to the base scenario, so it has to be valid TOML at that place.
  explicit Radio(const std::string& extra = "") : n(std::string(kBaseScenario) + extra), f(openDriver(n.nb())), c(*f) {}
  // The media status is inverted from what one might expect: 0 means connected, 1 disconnected.
  bool connected(const std::string& dev = kWlan) { return dwordOf(c.queryOid(dev, ndis::kOidGenMediaConnectStatus).data) == 0; }
  // Values are the raw NDIS numbers. Infrastructure is 0 for ad hoc and 1 for access points;
  // authentication is 0 open, 1 shared, 4 WPA-PSK; encryption is 0 for WEP switched on, 1 for
  // none, 4 for TKIP. Call it before setSsid, since setting the name is what starts the join.
  void configure(uint32_t infra, uint32_t auth, uint32_t encryption) {
    ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, infra));
    ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211AuthenticationMode, auth));
    ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211EncryptionStatus, encryption));
  }
  // Sets every mode again, so it also works in the middle of a test after an earlier connection
  // was dropped.
  void joinOpen() {
    configure(1, 0, 1);
    ASSERT_TRUE(c.setSsid(kWlan, "open-net"));
    n.run(1500);
    ASSERT_TRUE(connected());
  }

  // Declaration order matters: f is opened from n and c is built on *f, and destruction runs in
  // reverse.
  Notebook n;
  std::unique_ptr<DeviceFile> f;
  DriverClient c;
};

TEST_F(Radio, ScanListHoldsTheNetworksInRangeOfTheAdaptersBands) {
  // No scan was requested, so the list has to be filled as soon as the driver is open.
  DriverClient::Reply r = c.queryOid(kWlan, ndis::kOid80211BssidList);
  ASSERT_TRUE(r.ok);
  const std::vector<BssItem> items = readBssidList(r.data);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].ssid, "open-net");
  EXPECT_EQ(items[0].privacy, 0u);
  EXPECT_EQ(items[0].rssi, -50);
  EXPECT_EQ(items[0].networkType, 3u);
  EXPECT_EQ(items[0].dsConfig, 2437000u);  // channel 6
  EXPECT_EQ(items[0].infrastructure, 1u);
  EXPECT_EQ(items[1].ssid, "wep-net");
  EXPECT_EQ(items[1].privacy, 1u);
  EXPECT_EQ(items[1].networkType, 1u);
  EXPECT_EQ(items[2].ssid, "psk-net");
}

TEST_F(Radio, AssociationSucceedsOnlyWhenModeAuthEncryptionAndKeyFit) {
  const std::vector<uint8_t> rightKey{1, 2, 3, 4, 5};
  // Same length as the right key and different only in the last byte, so the refusal comes from
  // the content.
  const std::vector<uint8_t> wrongKey{1, 2, 3, 4, 6};
  struct Case {
    const char* what;
    std::string ssid;
    uint32_t infra, auth, encryption;
    std::vector<uint8_t> key;
    bool joins;
  } cases[] = {
      {"open network", "open-net", 1, 0, 1, {}, true},
      {"WEP with its key", "wep-net", 1, 0, 0, rightKey, true},
      {"WEP with another key", "wep-net", 1, 0, 0, wrongKey, false},
      {"WEP without encryption", "wep-net", 1, 0, 1, {}, false},
      {"WPA-PSK with TKIP", "psk-net", 1, 4, 4, {}, true},
      {"WPA-PSK network with open authentication", "psk-net", 1, 0, 4, {}, false},
      {"open network with shared authentication", "open-net", 1, 1, 1, {}, false},
      {"a name nobody has", "nobody", 1, 0, 1, {}, false},
  };
  for (const Case& k : cases) {
    // Drops the join of the case before; otherwise the check right after setSsid could see an old
    // connection.
    ASSERT_TRUE(c.setOid(kWlan, ndis::kOid80211Disassociate, {0, 0, 0, 0}).ok);
    configure(k.infra, k.auth, k.encryption);
    if (!k.key.empty()) {
      // The top bit marks the key as the transmit key; the low bits give key index 0.
      ASSERT_TRUE(c.addWep(kWlan, 0x80000000u, k.key));
    }
    ASSERT_TRUE(c.setSsid(kWlan, k.ssid));
    EXPECT_FALSE(connected()) << k.what << ": joined at once";
    // A request only starts the join, and 1500 virtual milliseconds are enough for it to finish or
    // fail.
    n.run(1500);
    EXPECT_EQ(connected(), k.joins) << k.what;
    if (!k.joins) continue;
    const std::vector<uint8_t> ssid = c.queryOid(kWlan, ndis::kOid80211Ssid).data;
    // A length dword followed by the full 32-byte name field, whatever the name's length:
    // "open-net" fills bytes 4 to 11.
    ASSERT_EQ(ssid.size(), 36u);
    EXPECT_EQ(std::string(ssid.begin() + 4, ssid.begin() + 4 + dwordOf(ssid)), k.ssid) << k.what;
  }
}

TEST_F(Radio, JoinIsIndicatedWithTheMediaEvent) {
  auto binding = std::make_shared<Event>(n.clock, false, false);
  auto media = std::make_shared<Event>(n.clock, false, false);
  // The request takes two handles in a fixed order, binding event first and media event second.
  // Registering has to come before the join, or its signal would be missed.
  std::vector<uint8_t> handles = DriverClient::dword(n.handles.add(binding));
  wire::appendU32(handles, n.handles.add(media));
  ASSERT_TRUE(c.request("", ndis::kRegisterEvents, handles, 8).ok);
  joinOpen();
  // A zero timeout only asks whether the event is already signalled.
  EXPECT_TRUE(media->wait(0));
  DriverClient::Reply r = c.request("", ndis::kFetchIndications);
  // The reply starts with a count; the first indication's state byte follows at offset 4.
  ASSERT_EQ(dwordOf(r.data), 1u);
  EXPECT_EQ(r.data[4], 1);  // connected
}

TEST_F(Radio, RandomNameDisassociateAndLeavingRangeDisconnect) {
  joinOpen();
  // A full-length name of control bytes that matches no network.
  std::string random(32, '\x05');
  ASSERT_TRUE(c.setSsid(kWlan, random));
  // The old link drops with the request itself, before any time passes; the longer run then shows
  // that nothing rejoins.
  EXPECT_FALSE(connected());
  n.run(3000);
  EXPECT_FALSE(connected());

  joinOpen();
  ASSERT_TRUE(c.setOid(kWlan, ndis::kOid80211Disassociate, {0, 0, 0, 0}).ok);
  EXPECT_FALSE(connected());
  // Twice the usual join time: after a disassociate the adapter must not go back to the name it
  // had.
  n.run(3000);
  EXPECT_FALSE(connected());

  joinOpen();
  ASSERT_TRUE(n.nb().changes().setNetworkInRange("open-net", false));
  EXPECT_FALSE(connected());
  // No new setSsid follows, so the rejoin comes from the name set in joinOpen.
  ASSERT_TRUE(n.nb().changes().setNetworkInRange("open-net", true));
  n.run(1500);
  EXPECT_TRUE(connected()) << "a driver keeps looking for the name it was given";
}

TEST_F(Radio, ParkingOnABssidNobodyHasStaysDisconnected) {
  configure(1, 0, 1);
  // Set before the name, so the join is tied to this address even though open-net itself is in
  // range.
  ASSERT_TRUE(c.setOid(kWlan, ndis::kOid80211Bssid, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}).ok);
  ASSERT_TRUE(c.setSsid(kWlan, "open-net"));
  n.run(2000);
  EXPECT_FALSE(connected());
}

TEST_F(Radio, SignalAndLinkSpeedFollowTheNetwork) {
  joinOpen();
  EXPECT_EQ(static_cast<int32_t>(dwordOf(c.queryOid(kWlan, ndis::kOid80211Rssi).data)), -50);
  // Link speed counts in units of 100 bit/s: 540000 is 54 Mbit/s, and 240000 below is 24 Mbit/s.
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenLinkSpeed).data), 540000u);
  const std::vector<uint8_t> config = c.queryOid(kWlan, ndis::kOid80211Configuration).data;
  ASSERT_EQ(config.size(), 32u);
  // The same configuration block as in a scan entry, where it starts at offset 60: 60 + 12 gives
  // the 72 used in readBssidList.
  EXPECT_EQ(*wire::u32(config, 12), 2437000u);
  // Takes effect without running the clock, and the link stays up at the lower speed.
  ASSERT_TRUE(n.nb().changes().setSignal("open-net", -78));
  EXPECT_EQ(static_cast<int32_t>(dwordOf(c.queryOid(kWlan, ndis::kOid80211Rssi).data)), -78);
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenLinkSpeed).data), 240000u);
}

TEST_F(Radio, BadStructuresAreRefused) {
  struct Case {
    const char* what;
    uint32_t oid;
    // The SSID case claims 33 bytes inside a correctly sized 36-byte value. The WEP case claims a
    // 13-byte key, but 16 bytes less the 12-byte header leave room for 4.
    std::vector<uint8_t> value;
  } cases[] = {
      {"SSID longer than 32", ndis::kOid80211Ssid, [] { auto v = DriverClient::dword(33); v.resize(36); return v; }()},
      {"SSID structure cut short", ndis::kOid80211Ssid, DriverClient::dword(4)},
      {"WEP key longer than the value", ndis::kOid80211AddWep, [] { auto v = DriverClient::dword(40); wire::appendU32(v, 0); wire::appendU32(v, 13); v.resize(16); return v; }()},
      {"infrastructure mode 2", ndis::kOid80211InfrastructureMode, DriverClient::dword(2)},
      {"authentication mode 9", ndis::kOid80211AuthenticationMode, DriverClient::dword(9)},
      {"mode without a value", ndis::kOid80211InfrastructureMode, {}},
  };
  for (const Case& k : cases) {
    DriverClient::Reply r = c.setOid(kWlan, k.oid, k.value);
    EXPECT_FALSE(r.ok) << k.what;
    EXPECT_EQ(r.error, ERROR_INVALID_PARAMETER) << k.what;
  }
}

TEST(RadioFaults, InjectedSetFaultFailsTheNthSetOnly) {
  Notebook n(R"(
[[adapters]]
id = "wlan"
guid = "{11111111-2222-3333-4444-555555555555}"
description = "Wireless"
kind = "wireless"
fail_set = [{ oid = 0x0D010108, nth = 2 }]
)");
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  EXPECT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, 1));
  // Sent through setOid because the error code is needed, not just success or failure. The value
  // equals the first one, so only the count can make it fail.
  DriverClient::Reply second = c.setOid(kWlan, ndis::kOid80211InfrastructureMode, DriverClient::dword(1));
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.error, ERROR_GEN_FAILURE);
  // The third set works again: the fault hits one request and does not stick.
  EXPECT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, 1));
  EXPECT_TRUE(c.setDword(kWlan, ndis::kOid80211AuthenticationMode, 0)) << "other OIDs count on their own";
}

TEST(RadioAdhoc, AdapterBuiltNetworkShowsInTheOthersScanAndCanBeJoined) {
  Notebook n(kBaseScenario + secondWireless(R"(bands = ["b", "g"])"));
  const std::string wlan2 = "\\DEVICE\\{44444444-2222-3333-4444-555555555555}";
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // In ad hoc mode a name that nobody offers makes the adapter start the network itself.
  ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, 0));
  ASSERT_TRUE(c.setSsid(kWlan, "party"));
  n.run(1500);
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenMediaConnectStatus).data), 0u) << "the builder is up";

  // Queries anew on each call, so it shows the list as it stands at that moment.
  auto names = [&] {
    std::vector<std::string> out;
    for (const BssItem& i : readBssidList(c.queryOid(wlan2, ndis::kOid80211BssidList).data)) out.push_back(i.ssid);
    return out;
  };
  const std::vector<std::string> before = names();
  EXPECT_EQ(std::count(before.begin(), before.end(), "party"), 0) << "not before a scan";
  ASSERT_TRUE(c.setOid(wlan2, ndis::kOid80211BssidListScan, {0, 0, 0, 0}).ok);
  // The scan request returns at once; its results need virtual time to appear.
  n.run(1500);
  const std::vector<BssItem> items = readBssidList(c.queryOid(wlan2, ndis::kOid80211BssidList).data);
  auto party = std::find_if(items.begin(), items.end(), [](const BssItem& i) { return i.ssid == "party"; });
  ASSERT_NE(party, items.end());
  EXPECT_EQ(party->infrastructure, 0u);

  ASSERT_TRUE(c.setDword(wlan2, ndis::kOid80211InfrastructureMode, 0));
  ASSERT_TRUE(c.setSsid(wlan2, "party"));
  n.run(1500);
  // Equal BSSIDs show that the second adapter joined the existing cell instead of starting its own
  // under the same name.
  EXPECT_EQ(c.queryOid(wlan2, ndis::kOid80211Bssid).data, c.queryOid(kWlan, ndis::kOid80211Bssid).data);
}

}  // namespace
}  // namespace qrv::sim::test
