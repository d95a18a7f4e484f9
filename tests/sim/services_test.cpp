// The service manager with pending states, the driver's service, and the system's
// wireless service taking its adapter back.

#include "sim_fixture.h"

#include "platform/service_manager.h"
#include "platform/sync.h"
#include "sim/registry_values.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Runs the simulated service manager, driver and wireless service on a virtual clock and checks
// the state each step leaves. The tests build their own Notebook from the base scenario, patched
// or extended as text, so no state passes from one to the next. The Services group opens a
// manager, then a service, and reads it back through stateOf, which reports a failed query as a
// test failure but still returns the field. The WirelessService group judges the service by its
// effect, asking the driver whether wlan is connected.
uint32_t stateOf(Service& s) {
  ServiceStatus st;
  EXPECT_TRUE(s.queryStatus(st, nullptr));
  return st.currentState;
}

TEST(Services, StopAndStartPassThroughPendingStates) {
  // The setting being replaced is 18 characters long, quotes included, and its offset comes from a
  // second copy with the same contents. A wrong count would leave stray characters in the TOML or
  // eat into what follows.
  Notebook n(std::string(kBaseScenario).replace(std::string(kBaseScenario).find("wzcsvc = \"stopped\""), 18, "wzcsvc = \"running\""));
  uint32_t error = 0;
  auto scm = n.nb().serviceManager().openManager(kScManagerAllAccess, &error);
  ASSERT_TRUE(scm) << error;
  auto wzc = scm->openService("wzcsvc", kServiceAllAccess, &error);
  ASSERT_TRUE(wzc) << error;
  EXPECT_EQ(stateOf(*wzc), kServiceRunning);
  ServiceStatus st;
  ASSERT_TRUE(wzc->stop(st, &error));
  EXPECT_EQ(st.currentState, kServiceStopPending);
  // A start is refused while the stop is pending, so virtual time has to pass before the service
  // can be started again.
  EXPECT_FALSE(wzc->start(&error));
  n.run(1600);
  EXPECT_EQ(stateOf(*wzc), kServiceStopped);
  EXPECT_FALSE(wzc->stop(st, &error));
  EXPECT_EQ(error, ERROR_SERVICE_NOT_ACTIVE);
  ASSERT_TRUE(wzc->start(&error));
  EXPECT_EQ(stateOf(*wzc), kServiceStartPending);
  n.run(1100);
  EXPECT_EQ(stateOf(*wzc), kServiceRunning);
  EXPECT_EQ(scm->openService("NoSuchService", kServiceAllAccess, &error), nullptr);
  EXPECT_EQ(error, ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(Services, RestrictedUserMayQueryButNotControl) {
  // The base text ends with a line break inside [services], so a new table can simply be appended.
  Notebook n(std::string(kBaseScenario) + "[machine]\nadmin = false\n");
  uint32_t error = 0;
  EXPECT_EQ(n.nb().serviceManager().openManager(kScManagerAllAccess, &error), nullptr);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  auto scm = n.nb().serviceManager().openManager(kScManagerConnect, &error);
  ASSERT_TRUE(scm);
  // Rights are checked per service as well as on the manager: a connect-only manager handle still
  // gives a query handle, but not one with full access.
  EXPECT_EQ(scm->openService("WZCSVC", kServiceAllAccess, &error), nullptr);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(scm->openService("WZCSVC", kServiceQueryStatus, &error));
  std::shared_ptr<Process> p = n.nb().commands().start({"net", "stop", "wzcsvc"}, &error);
  ASSERT_TRUE(p);
  waitForSingle(*p, kInfinite);
  EXPECT_EQ(p->exitCode(), 2u);
}

TEST(Services, DriverInstalledButNotStartedOpensOnceItsServiceRuns) {
  Notebook n(std::string(kBaseScenario) + "[driver]\nstarted = false\nstart_ms = 500\n");
  std::unique_ptr<DeviceFile> f;
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\NdisQrv", f), ERROR_FILE_NOT_FOUND);
  uint32_t error = 0;
  auto scm = n.nb().serviceManager().openManager(kScManagerAllAccess, &error);
  auto drv = scm->openService("NdisQrv", kServiceAllAccess, &error);
  ASSERT_TRUE(drv);
  EXPECT_EQ(stateOf(*drv), kServiceStopped);
  // The driver's start() moves the virtual clock itself by start_ms, so no run() is needed,
  // whereas wzcsvc is left in a pending state. The unsigned difference holds even if the tick
  // count wraps.
  const uint32_t before = n.clock.tickCount();
  ASSERT_TRUE(drv->start(&error));
  EXPECT_EQ(n.clock.tickCount() - before, 500u) << "the start returns once the driver has loaded";
  EXPECT_EQ(stateOf(*drv), kServiceRunning);
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\NdisQrv", f), ERROR_SUCCESS);
  EXPECT_FALSE(drv->start(&error));
  EXPECT_EQ(error, ERROR_SERVICE_ALREADY_RUNNING);
}

TEST(Services, MissingDriverHasNoServiceAndNoDevice) {
  Notebook n(std::string(kBaseScenario) + "[driver]\ninstalled = false\n");
  std::unique_ptr<DeviceFile> f;
  EXPECT_EQ(n.nb().deviceFiles().open("\\\\.\\NdisQrv", f), ERROR_FILE_NOT_FOUND);
  uint32_t error = 0;
  auto scm = n.nb().serviceManager().openManager(kScManagerAllAccess, &error);
  EXPECT_EQ(scm->openService("NdisQrv", kServiceAllAccess, &error), nullptr);
  EXPECT_EQ(error, ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(Services, NetCommandsStopAndStartTheWirelessService) {
  Notebook n(std::string(kBaseScenario).replace(std::string(kBaseScenario).find("wzcsvc = \"stopped\""), 18, "wzcsvc = \"running\""));
  uint32_t error = 0;
  auto wzc = n.nb().serviceManager().openManager(kScManagerConnect, &error)->openService("WZCSVC", kServiceQueryStatus, &error);
  std::shared_ptr<Process> stop = n.nb().commands().start({"net", "stop", "wzcsvc"}, &error);
  ASSERT_TRUE(stop);
  // The stop request is already in effect when start() returns; only its completion needs the wait
  // below.
  EXPECT_EQ(stateOf(*wzc), kServiceStopPending);
  waitForSingle(*stop, kInfinite);
  EXPECT_EQ(stop->exitCode(), 0u);
  EXPECT_EQ(stateOf(*wzc), kServiceStopped) << "net returns once the service has stopped";
  std::shared_ptr<Process> start = n.nb().commands().start({"net", "start", "WZCSVC"}, &error);
  waitForSingle(*start, kInfinite);
  EXPECT_EQ(stateOf(*wzc), kServiceRunning);
}

// The wireless service manages "wlan" with "open-net" as its preferred network.
std::string managedScenario() {
  std::string s = kBaseScenario;
  // Both replacements cut 18 characters. The poll interval lands in [services], and the managed
  // settings land in the wlan entry, the only adapter with a bands line.
  s.replace(s.find("wzcsvc = \"stopped\""), 18, "wzcsvc = \"running\"\nwzc_poll_ms = 2000");
  s.replace(s.find("bands = [\"b\", \"g\"]"), 18, "bands = [\"b\", \"g\"]\nwzc_managed = true\nwzc_preferred = [\"open-net\"]");
  return s;
}

TEST(WirelessService, JoinsItsPreferredNetworkAndTakesTheAdapterBack) {
  Notebook n(managedScenario());
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  n.run(4100);  // polls at 2 s and 4 s
  ASSERT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenMediaConnectStatus).data), 0u) << "joined on its own";
  // Something else moves the adapter to another network.
  ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, 1));
  // The modes match psk-net's wpa-psk and tkip and are set before the SSID, since setting the SSID
  // is what asks for the join.
  ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211AuthenticationMode, 4));
  ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211EncryptionStatus, 4));
  ASSERT_TRUE(c.setSsid(kWlan, "psk-net"));
  // This reaches 5.6 s, short of the next poll at 6 s, so the foreign network is still in place.
  // The later 4000 ms reach 9.6 s, past the polls at 6 s and 8 s.
  n.run(1500);
  auto ssid = [&] {
    const std::vector<uint8_t> v = c.queryOid(kWlan, ndis::kOid80211Ssid).data;
    // The value is a 4-byte length followed by the name: for psk-net the length is 7 and the name
    // fills bytes 4 to 10.
    return std::string(v.begin() + 4, v.begin() + 4 + dwordOf(v));
  };
  EXPECT_EQ(ssid(), "psk-net");
  n.run(4000);
  EXPECT_EQ(ssid(), "open-net") << "the service took it back";
  EXPECT_TRUE(n.traced("the wireless service puts wlan on \"open-net\""));
}

TEST(WirelessService, LeavesAnInterfaceWithoutTheFlagAlone) {
  Notebook n(managedScenario());
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  RegistryValues values(*n.registry, n.trace);
  uint32_t flags = 0;
  const std::string key = wzcInterfaceKeyPath("{11111111-2222-3333-4444-555555555555}");
  ASSERT_TRUE(values.readDword(key, "ControlFlags", flags));
  EXPECT_EQ(flags & 0x8000u, 0x8000u);
  // Only this one bit is cleared; the other flags keep their values, so a changed outcome can be
  // put down to it.
  values.setDword(key, "ControlFlags", flags & ~0x8000u);
  // Five poll intervals of 2 s go by, more than the joining test needs to connect.
  n.run(10000);
  EXPECT_EQ(dwordOf(c.queryOid(kWlan, ndis::kOidGenMediaConnectStatus).data), 1u);
}

TEST(WirelessService, StoppedServiceDoesNothing) {
  std::string s = managedScenario();
  // Turns the service back to stopped but keeps the poll interval and the preferred network, so
  // only the service's state differs from the joining test.
  s.replace(s.find("wzcsvc = \"running\""), 18, "wzcsvc = \"stopped\"");
  Notebook n(s);
  auto f = openDriver(n.nb());
  n.run(10000);
  EXPECT_EQ(dwordOf(DriverClient(*f).queryOid(kWlan, ndis::kOidGenMediaConnectStatus).data), 1u);
}

}  // namespace
}  // namespace qrv::sim::test
