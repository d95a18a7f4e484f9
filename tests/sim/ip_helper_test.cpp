// The IP helper: addresses as the world shows them, leases, release and renewal, a
// static address another host holds, the address-change notification.

#include "sim_fixture.h"

#include "platform/sync.h"
#include "platform/thread.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Finds the adapter by its GUID, so callers do not depend on the order of the list. A missing
// adapter is recorded as a failure and an empty entry is returned, because a function with a
// result cannot use the ASSERT macros.
IpAdapterInfo infoOf(SimulatedNotebook& nb, const std::string& guid) {
  std::vector<IpAdapterInfo> all;
  EXPECT_EQ(nb.ipHelper().getAdaptersInfo(all), ERROR_SUCCESS);
  for (const IpAdapterInfo& i : all) {
    if (i.adapterName == guid) return i;
  }
  ADD_FAILURE() << "no adapter " << guid;
  return {};
}

const std::string kEthGuid = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
// The IP helper calls below name adapters by index instead: 2 is this wireless adapter, 3 the
// wired one.
const std::string kWlanGuid = "{11111111-2222-3333-4444-555555555555}";

TEST(IpHelper, ListsAdaptersWithTheirLeaseAndADisconnectedOneAsZero) {
  Notebook n(kBaseScenario);
  const IpAdapterInfo eth = infoOf(n.nb(), kEthGuid);
  EXPECT_EQ(eth.index, 3u);
  EXPECT_TRUE(eth.dhcpEnabled);
  EXPECT_EQ(eth.addresses[0].address, "10.0.0.100");  // booted on its cable with a lease
  EXPECT_EQ(eth.addresses[0].mask, "255.255.255.0");
  EXPECT_EQ(eth.gateways[0].address, "10.0.0.1");
  EXPECT_EQ(eth.dhcpServer, "10.0.0.1");
  const IpAdapterInfo wlan = infoOf(n.nb(), kWlanGuid);
  // A disconnected adapter keeps one address entry holding zeros, so reading element 0 is valid in
  // either state.
  EXPECT_EQ(wlan.addresses[0].address, "0.0.0.0");
  EXPECT_EQ(wlan.gateways[0].address, "0.0.0.0");

  std::vector<IfRow> rows;
  ASSERT_EQ(n.nb().ipHelper().getIfTable(rows), ERROR_SUCCESS);
  ASSERT_EQ(rows.size(), 2u);
  // The interface table names a row by its device path, which ends in the adapter's GUID; name and
  // index together tie the row to the adapter found above.
  EXPECT_EQ(rows[1].name, "\\DEVICE\\TCPIP_" + kEthGuid);
  EXPECT_EQ(rows[1].index, 3u);

  IpPerAdapterInfo dns;
  ASSERT_EQ(n.nb().ipHelper().getPerAdapterInfo(3, dns), ERROR_SUCCESS);
  EXPECT_EQ(dns.dnsServers, std::vector<std::string>{"10.0.0.2"});
  EXPECT_EQ(n.nb().ipHelper().getPerAdapterInfo(99, dns), ERROR_INVALID_PARAMETER);
}

TEST(IpHelper, UnplugShowsZeroAndPlugBringsTheLeaseAfterADelay) {
  Notebook n(kBaseScenario);
  ASSERT_TRUE(n.nb().changes().unplugCable("eth"));
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "0.0.0.0");
  ASSERT_TRUE(n.nb().changes().plugCable("eth", "lan"));
  // Plugging in only starts the wait for a lease, so the address stays zero until the clock moves.
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "0.0.0.0");
  n.run(2000);
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "10.0.0.100") << "the same lease again";
}

TEST(IpHelper, ReleaseAndRenewTakeTimeAndNeedADhcpServer) {
  Notebook n(kBaseScenario);
  ASSERT_EQ(n.nb().ipHelper().ipReleaseAddress(3), ERROR_SUCCESS);
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "0.0.0.0");
  const uint32_t before = n.clock.tickCount();
  ASSERT_EQ(n.nb().ipHelper().ipRenewAddress(3), ERROR_SUCCESS);
  // The renewal blocks its caller and moves the clock itself; no n.run() is needed before the
  // address is back.
  EXPECT_EQ(n.clock.tickCount() - before, 1500u);
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "10.0.0.100");

  ASSERT_TRUE(n.nb().changes().setDhcpServer("lan", false));
  // The lease is given up first, so the zero address after the failed renewal shows that nothing
  // replaced it.
  ASSERT_EQ(n.nb().ipHelper().ipReleaseAddress(3), ERROR_SUCCESS);
  EXPECT_EQ(n.nb().ipHelper().ipRenewAddress(3), ERROR_SEM_TIMEOUT) << "a lease that never comes";
  EXPECT_EQ(infoOf(n.nb(), kEthGuid).addresses[0].address, "0.0.0.0");
  // A known adapter that cannot get a lease times out, while an index that does not exist is
  // rejected as a bad parameter.
  EXPECT_EQ(n.nb().ipHelper().ipRenewAddress(2), ERROR_SEM_TIMEOUT) << "wireless adapter on no network";
  EXPECT_EQ(n.nb().ipHelper().ipRenewAddress(42), ERROR_INVALID_PARAMETER);
}

TEST(IpHelper, AddressChangeNotificationFiresOncePerRequest) {
  Notebook n(kBaseScenario);
  auto event = std::make_shared<Event>(n.clock, true, false);
  EXPECT_EQ(n.nb().ipHelper().notifyAddrChange(event), ERROR_IO_PENDING);
  n.run(5000);
  EXPECT_FALSE(event->isSet()) << "nothing changed";
  ASSERT_TRUE(n.nb().changes().unplugCable("eth"));
  // The event is set within the unplug call, without the clock being run.
  EXPECT_TRUE(event->isSet());
  // The event stays set until it is reset, and the next check could not tell an old signal from a
  // new one.
  event->reset();
  ASSERT_TRUE(n.nb().changes().plugCable("eth", "lan"));
  n.run(2000);
  EXPECT_FALSE(event->isSet()) << "the request was used up";
  EXPECT_EQ(n.nb().ipHelper().notifyAddrChange(event), ERROR_IO_PENDING);
  EXPECT_TRUE(n.nb().ipHelper().cancelAddrChangeNotify(event));
  // The adapter has its lease again by now, so this unplug is a real address change that an active
  // request would have reported.
  n.nb().changes().unplugCable("eth");
  EXPECT_FALSE(event->isSet()) << "a cancelled request does not fire";
}

TEST(IpHelper, StaticAddressThatAnotherHostHoldsShowsZero) {
  Notebook n(std::string(kBaseScenario) + R"(
[[adapters]]
id = "eth2"
guid = "{BBBBBBBB-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"
description = "Second Ethernet"
kind = "wired"
connection = "Local Area Connection 2"
cable = "lan"
dhcp = false
ip = "10.0.0.7"
mask = "255.255.255.0"
gateway = "10.0.0.1"
)");
  const IpAdapterInfo eth2 = infoOf(n.nb(), "{BBBBBBBB-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  EXPECT_FALSE(eth2.dhcpEnabled);
  EXPECT_EQ(eth2.addresses[0].address, "0.0.0.0") << "10.0.0.7 is a host of the segment";
  EXPECT_EQ(n.nb().ipHelper().ipReleaseAddress(eth2.index), ERROR_INVALID_PARAMETER) << "no lease to give up";
  // An adapter with a static address is refused at once as a bad parameter, unlike a DHCP adapter
  // without a server, whose renewal ends in ERROR_SEM_TIMEOUT.
  EXPECT_EQ(n.nb().ipHelper().ipRenewAddress(eth2.index), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qrv::sim::test
