// Adapter discovery over small simulated notebooks on virtual time: the filters and
// slots of enumeration, the built-in marks, the live fields, indications and the state
// an adapter keeps across a re-enumeration.

#include "netconfig/adapter_table.h"

#include "driver/ndis_oids.h"
#include "platform/ipv4_dword.h"
#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

using testing::adapter;
using testing::Discovery;

// Ten adapters go in and five come out. The two names with "BlueTooth" or "blue tooth", in either
// spelling and case, the 1394 medium, the native-802.11 medium and the "USB Wireless LAN" entry
// are dropped. USB alone is no reason to drop one, since "USB Ethernet" stays. "Mystery Ethernet"
// is declared wireless but has an unsupported medium, and it comes out as wired.
TEST(AdapterDiscovery, EnumerationLeavesOutWhatTheProgramDoesNotManage) {
  const std::string toml =
      adapter("w", 1, "Intel(R) PRO/Wireless 2200BG", "wireless", "pnp_id = 'PCI\\VEN_8086&DEV_4220\\1'") +
      adapter("bt1", 2, "Generic BlueTooth Adapter", "wired") +
      adapter("bt2", 3, "Some blue tooth PAN", "wired") +
      adapter("fw", 4, "1394 Net Adapter", "wired", "medium = \"1394\"") +
      adapter("n11", 5, "Native Wireless", "wireless", "medium = \"native-802.11\"") +
      adapter("btm", 10, "Personal Area Network", "wired", "medium = \"bluetooth\"") +
      adapter("usb", 6, "USB Wireless LAN", "wireless", "pnp_id = 'USB\\VID_124A&PID_4017\\5&1'") +
      adapter("nomedium", 7, "Mystery Ethernet", "wireless", "medium = \"unsupported\"") +
      adapter("e", 8, "Broadcom 440x 10/100", "wired", "pnp_id = 'PCI\\VEN_14E4&DEV_4401\\2'") +
      adapter("usb2", 9, "USB Ethernet", "wired", "pnp_id = 'USB\\VID_0B95&PID_7720\\1'");
  Discovery d(toml);
  d.table.discover();
  // Only the description tells a Bluetooth adapter: its medium alone does not.
  EXPECT_EQ(d.slots(), (std::vector<std::string>{"Intel(R) PRO/Wireless 2200BG:wireless:built-in",
                                                 "Personal Area Network:wired", "Mystery Ethernet:wired", "Broadcom 440x 10/100:wired:built-in",
                                                 "USB Ethernet:wired"}));
  // The fixture's text lookup answers "text " plus the number it was asked for, so this shows that
  // a new entry starts with status text 29, whatever the wording of that text is.
  EXPECT_EQ(d.table.at(0).statusText.get(), "text 29");
  EXPECT_EQ(d.table.at(0).pnpInstanceId.get(), "PCI\\VEN_8086&DEV_4220\\1");
  EXPECT_TRUE(d.book.traced("adapter: found 5"));
}

// The ninth binding is dropped without an error and the first eight keep their order: slot 7, the
// last one, holds "Ethernet 8".
TEST(AdapterDiscovery, NineBindingsFillEightSlots) {
  std::string toml;
  for (int i = 1; i <= 9; ++i) toml += adapter("e" + std::to_string(i), i, "Ethernet " + std::to_string(i), "wired");
  Discovery d(toml);
  d.table.discover();
  ASSERT_EQ(d.table.count(), kMaxAdapters);
  EXPECT_EQ(d.table.at(7).description.get(), "Ethernet 8");
}

// A lone PCI adapter of a kind keeps its mark wherever it stands, as the Broadcom does in the
// first test behind other wired entries. Several PCI adapters of one kind compete. Among wireless
// ones the first whose description holds "INTEL" in capitals wins, and without such a one none is
// marked. Among wired ones the mark goes to the first wired entry of the table.
TEST(AdapterDiscovery, AtMostOneBuiltInAdapterOfEachKind) {
  struct Case {
    const char* what;
    std::string toml;
    std::vector<std::string> slots;
  } cases[] = {
      {"two PCI wireless without INTEL: neither",
       adapter("a", 1, "Atheros AR5212", "wireless", "pnp_id = 'PCI\\A'") +
           adapter("b", 2, "Ralink RT2500", "wireless", "pnp_id = 'PCI\\B'"),
       {"Atheros AR5212:wireless", "Ralink RT2500:wireless"}},
      {"two PCI wireless: the INTEL one, as stored (case counts)",
       adapter("a", 1, "intel lower case", "wireless", "pnp_id = 'PCI\\A'") +
           adapter("b", 2, "INTEL 2915ABG", "wireless", "pnp_id = 'PCI\\B'") +
           adapter("c", 3, "INTEL again", "wireless", "pnp_id = 'PCI\\C'"),
       {"intel lower case:wireless", "INTEL 2915ABG:wireless:built-in", "INTEL again:wireless"}},
      {"two PCI wired: the first",
       adapter("a", 1, "USB NIC", "wired", "pnp_id = 'USB\\A'") + adapter("b", 2, "NIC one", "wired", "pnp_id = 'PCI\\B'") +
           adapter("c", 3, "NIC two", "wired", "pnp_id = 'PCI\\C'"),
       // The first wired entry of the table takes the mark, even one not on PCI.
       {"USB NIC:wired:built-in", "NIC one:wired", "NIC two:wired"}},
      {"one of each kind keeps its mark",
       adapter("a", 1, "Ralink", "wireless", "pnp_id = 'PCI\\A'") + adapter("b", 2, "NIC", "wired", "pnp_id = 'PCI\\B'"),
       {"Ralink:wireless:built-in", "NIC:wired:built-in"}},
  };
  for (const Case& c : cases) {
    Discovery d(c.toml);
    d.table.discover();
    EXPECT_EQ(d.slots(), c.slots) << c.what;
  }
}

// The list of types is used up to nine entries. Eight zeros and a 2 give 1, so the ninth is still
// read, while a list of ten is ignored as a whole and the result falls back to 2. A 3945ABG
// description, with or without the space, gives 7 and overrides both a short list and one that is
// too long.
TEST(AdapterDiscovery, SupportedBandsFromTheDriversTypes) {
  struct Case {
    const char* what;
    std::string extra;
    std::string description;
    // A bit mask: 1 for a, 2 for b and 4 for g. Bands b and g make 2 + 4 = 6, and all three make
    // 7.
    uint32_t bands;
  } cases[] = {
      {"b and g", "bands = [\"b\", \"g\"]", "Plain", 6},
      {"a only", "bands = [\"a\"]", "Plain", 1},
      {"ten listed types are not read", "network_types = [1, 2, 3, 1, 2, 3, 1, 2, 3, 1]", "Plain", 2},
      {"ten types, but the 3945ABG", "network_types = [1, 2, 3, 1, 2, 3, 1, 2, 3, 1]", "Intel 3945ABG", 7},
      {"spaced 3945 ABG whatever it lists", "bands = [\"b\"]", "Intel 3945 ABG", 7},
      {"only unknown types: b", "network_types = [0, 9]", "Plain", 2},
      {"nine types read", "network_types = [0, 0, 0, 0, 0, 0, 0, 0, 2]", "Plain", 1},
  };
  for (const Case& c : cases) {
    Discovery d(adapter("w", 1, c.description, "wireless", c.extra));
    d.table.discover();
    // Slot 0 is read next, so an empty table has to stop the test here. An ASSERT leaves the whole
    // test function, which means that the cases after a failing one are not run.
    ASSERT_EQ(d.table.count(), 1u) << c.what;
    EXPECT_EQ(d.table.at(0).supportedBands.load(), c.bands) << c.what;
  }
}

// The test walks one wireless entry through three states: discovered but not joined, joined and
// refreshed, then with its radio off. The references to the two entries are taken once and used
// throughout, which works because no discover() comes between them to move entries to other slots.
TEST(AdapterDiscovery, LiveFieldsOfAConnectedWirelessAndWiredAdapter) {
  Discovery d(sim::test::kBaseScenario);
  d.table.discover();
  ASSERT_EQ(d.table.count(), 2u);
  AdapterEntry& wlan = d.table.at(0);
  AdapterEntry& eth = d.table.at(1);
  EXPECT_EQ(wlan.connected.load(), 0u);
  EXPECT_EQ(wlan.rssi.load(), -1);
  EXPECT_EQ(wlan.wpaSupported.load(), 1u);

  // Join the open network the way the program does (the network name last), then look.
  std::vector<uint8_t> ssid(36, 0);
  // The buffer is a 4-byte length followed by 32 bytes of name, 36 in all. The length 8 fits in
  // the lowest byte, and the zeros from the constructor fill the rest of both parts.
  ssid[0] = 8;
  std::memcpy(ssid.data() + 4, "open-net", 8);
  ASSERT_TRUE(d.channel.setOid(wlan.deviceName.get(), 0x0D010102, ssid.data(), 36));
  // Joining the network and getting a lease take virtual time, so the clock has to move before the
  // address fields can hold anything. The join went through the channel and not through the table,
  // which is why both entries are refreshed afterwards.
  d.book.run(10000);
  d.table.refreshAdapter(wlan);
  d.table.refreshAdapter(eth);
  EXPECT_EQ(wlan.connected.load(), 1u);
  EXPECT_EQ(wlan.ssid.get(), "open-net");
  EXPECT_EQ(wlan.channel.load(), 6u);
  // The channel above follows from this frequency: (2437000 - 2407000) / 5000 = 6.
  EXPECT_EQ(wlan.frequencyKHz.load(), 2437000u);
  EXPECT_EQ(wlan.adHoc.load(), 0u);
  EXPECT_EQ(wlan.rssi.load(), -50);
  EXPECT_GT(wlan.linkSpeed.load(), 0u);
  // A search that may match at position 0 and nowhere else is a prefix test. The last part of a
  // leased address is up to the DHCP server, so it is left open.
  EXPECT_EQ(platform::ipv4DwordText(wlan.ipAddress).rfind("10.0.0.", 0), 0u);
  EXPECT_EQ(wlan.configuredIp.load(), wlan.ipAddress.load());
  EXPECT_EQ(wlan.dhcp.load(), 1u);
  EXPECT_EQ(wlan.dnsAuto.load(), 1u);
  EXPECT_EQ(platform::ipv4DwordText(wlan.gateway), "10.0.0.1");
  EXPECT_EQ(platform::ipv4DwordText(wlan.dnsServer), "10.0.0.2");
  EXPECT_EQ(eth.connected.load(), 1u);
  EXPECT_EQ(eth.linkSpeed.load(), 10000u) << "100 Mbit/s in units of 10 kbit/s";

  // The radio switched off: off, not connected, no signal; the rest kept.
  d.book.nb().changes().setRadio("wlan", false);
  d.table.refreshAdapterQuick(wlan);
  EXPECT_EQ(wlan.poweredOn.load(), 0u);
  EXPECT_EQ(wlan.connected.load(), 0u);
  EXPECT_EQ(wlan.rssi.load(), -1);
  // The old name stays behind, so a filled ssid does not tell that the adapter is on a network.
  // Code that shows the name has to look at connected as well.
  EXPECT_EQ(wlan.ssid.get(), "open-net");
}

// On the connected adapter of the test before, ipAddress and configuredIp are equal. Here they
// part: the first keeps what the system shows, and the second is taken from the stored
// configuration.
TEST(AdapterDiscovery, AFixedAdapterShowingNoAddressTakesItsStoredOne) {
  const std::string toml = adapter("e", 1, "NIC", "wired",
                                   "dhcp = false\nip = \"192.168.7.9\"\nmask = \"255.255.255.0\"\n"
                                   "dns = [\"192.168.7.1\", \"192.168.7.2\"]");
  Discovery d(toml);
  d.table.discover();
  ASSERT_EQ(d.table.count(), 1u);
  const AdapterEntry& e = d.table.at(0);
  EXPECT_EQ(e.dhcp.load(), 0u);
  EXPECT_EQ(e.dnsAuto.load(), 0u) << "fixed DNS servers are in NameServer";
  // Without a cable the system shows 0.0.0.0; the configured address is the stored one.
  EXPECT_EQ(platform::ipv4DwordText(e.ipAddress), "0.0.0.0");
  EXPECT_EQ(platform::ipv4DwordText(e.configuredIp), "192.168.7.9");
}

// State belongs to the adapter and not to the slot. A reference from at() names a slot, so after
// discover() it may stand for another adapter, and the test therefore calls at() afresh each time.
TEST(AdapterDiscovery, ReEnumerationKeepsThePresentAndTakesInTheNew) {
  const std::string toml = adapter("a", 1, "NIC A", "wired") + adapter("b", 2, "NIC B", "wired", "present = false") +
                           adapter("c", 3, "NIC C", "wired");
  Discovery d(toml);
  d.table.discover();
  ASSERT_EQ(d.slots(), (std::vector<std::string>{"NIC A:wired", "NIC C:wired"}));
  // Discovery would not produce these three values itself, so finding them later proves that the
  // entry was carried over and not built anew.
  d.table.at(1).profileName = "Office";
  d.table.at(1).statusText = "kept status";
  d.table.at(1).applyRepeat = 3;

  d.book.nb().changes().addAdapter("b");
  d.table.discover();
  ASSERT_EQ(d.slots(), (std::vector<std::string>{"NIC A:wired", "NIC B:wired", "NIC C:wired"}));
  // NIC C moved to slot 2 with everything it had; NIC B starts afresh in its old slot.
  EXPECT_EQ(d.table.at(2).profileName.get(), "Office");
  EXPECT_EQ(d.table.at(2).statusText.get(), "kept status");
  EXPECT_EQ(d.table.at(2).applyRepeat.load(), 3u);
  // Slot 1 held NIC C's values until now. A new adapter that takes over a used slot must not
  // inherit them, so profile name, status text and repeat count are back at their starting values.
  EXPECT_EQ(d.table.at(1).profileName.get(), "");
  EXPECT_EQ(d.table.at(1).statusText.get(), "text 29");
  EXPECT_EQ(d.table.at(1).applyRepeat.load(), 0u);

  d.book.nb().changes().removeAdapter("a");
  d.table.discover();
  EXPECT_EQ(d.slots(), (std::vector<std::string>{"NIC B:wired", "NIC C:wired"}));
  d.table.resetCount();
  EXPECT_EQ(d.table.count(), 0u);
}

// The binding order does not sort the table: NIC A keeps slot 0 although b is bound first.
// discover() sets the primary as a pointer into the table, so it is compared with the address of a
// slot.
TEST(AdapterDiscovery, PrimaryIsTheAdapterFirstInTheBindingOrder) {
  const std::string toml = adapter("a", 1, "NIC A", "wired", "pnp_id = 'PCI\\VEN_1\\A'") +
                           adapter("b", 2, "NIC B", "wired", "pnp_id = 'PCI\\VEN_1\\B'") +
                           "[binding]\norder = [\"b\", \"a\"]\n";
  Discovery d(toml);
  d.table.discover();
  ASSERT_EQ(d.table.count(), 2u);
  EXPECT_EQ(d.table.primary(), &d.table.at(1));
  EXPECT_EQ(d.table.devicePriority().query(d.table.at(1)), 1);
  EXPECT_EQ(d.table.devicePriority().query(d.table.at(0)), 2);
}

// NIC A is enumerated first but has no identifier that could tie it to a binding path. It
// therefore answers 2, and NIC B becomes primary.
TEST(AdapterDiscovery, AnAdapterWithoutAPnpIdentifierIsNeverFirst) {
  const std::string toml = adapter("a", 1, "NIC A", "wired") + adapter("b", 2, "NIC B", "wired", "pnp_id = 'PCI\\B'");
  Discovery d(toml);
  d.table.discover();
  ASSERT_EQ(d.table.count(), 2u);
  EXPECT_EQ(d.table.devicePriority().query(d.table.at(0)), 2);
  EXPECT_EQ(d.table.primary(), &d.table.at(1));
}

/// FetchIndications records: 2-byte state, 256-byte UTF-16 device name.
std::vector<uint8_t> records(const std::vector<std::pair<uint8_t, std::string>>& items) {
  std::vector<uint8_t> out;
  for (const auto& [state, name] : items) {
    std::vector<uint8_t> r(kIndicationRecordBytes, 0);
    r[0] = state;
    // Character i goes to byte 2 + 2 * i and its high byte stays 0, which is UTF-16 for plain
    // ASCII names. The limit of 128 characters keeps the last one at byte 256, inside the 2 + 256
    // bytes of a record.
    for (size_t i = 0; i < name.size() && i < 128; ++i) r[2 + 2 * i] = static_cast<uint8_t>(name[i]);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

TEST(AdapterDiscovery, IndicationsMarkTheirAdaptersAndTakeTheMediaState) {
  Discovery d(sim::test::kBaseScenario);
  d.table.discover();
  ASSERT_EQ(d.table.count(), 2u);
  const std::string wlan = d.table.at(0).deviceName.get();
  const std::string eth = d.table.at(1).deviceName.get();
  // Cleared by hand, so that the 1 expected below can come from nowhere but matchIndications().
  d.table.at(1).connected = 0;

  // The wired adapter's record (its name with more after it still matches); the wired
  // adapter is connected, whatever its record says, because its medium answers.
  auto rs = records({{0, "\\DEVICE\\{unknown}"}, {0, eth + "tail"}});
  EXPECT_EQ(d.table.matchIndications(2, rs), 1u);
  EXPECT_EQ(d.table.at(1).indicated.load(), 1u);
  EXPECT_EQ(d.table.at(1).connected.load(), 1u);
  EXPECT_EQ(d.table.at(0).indicated.load(), 0u);

  // Both: the last matched wins; a count beyond the records given is not read.
  rs = records({{1, wlan}, {1, eth}});
  EXPECT_EQ(d.table.matchIndications(5, rs), 1u);
  EXPECT_EQ(d.table.at(0).indicated.load(), 1u);
  EXPECT_EQ(d.table.at(0).connected.load(), 0u) << "the wireless medium answers: not connected";

  // None: count + 16, and every mark cleared.
  rs = records({{1, "\\DEVICE\\{other}"}});
  // Two adapters plus 16 give 18. Slot numbers end at 7, so a caller can tell this answer from the
  // slot of a matched adapter.
  EXPECT_EQ(d.table.matchIndications(1, rs), 2u + 16u);
  EXPECT_EQ(d.table.at(0).indicated.load(), 0u);
  EXPECT_EQ(d.table.at(1).indicated.load(), 0u);
}

// Channels in the 2.4 GHz range count from 2407000 in steps of 5000 and drop the remainder:
// 2484000 gives 77000 / 5000 = 15. In the 5 GHz range the base is 5000000, so 5180000 gives 36. A
// frequency of 0 wraps to 4292560296 and gives 858512, which is why the last expectation is
// written with unsigned literals.
TEST(AdapterDiscovery, ChannelFromFrequency) {
  const std::pair<uint32_t, uint32_t> table[] = {
      {2412000, 1}, {2462000, 11}, {2484000, 15}, {5180000, 36}, {5805000, 161}, {5000000, 0},
  };
  for (const auto& [kHz, channel] : table) EXPECT_EQ(channelFromFrequency(kHz), channel) << kHz;
  // Below the 2.4 GHz base the unsigned difference wraps, as the stored formula does.
  EXPECT_EQ(channelFromFrequency(0), (0u - 2407000u) / 5000u);
}

}  // namespace
}  // namespace qrv::netconfig
