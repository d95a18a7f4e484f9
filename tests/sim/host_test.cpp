// The small host ports: binding order with its write lock, spooler, sessions and power
// through the timeline, display devices, desktop, machine facts, message box answers,
// and the registry values written for the program.

#include "sim_fixture.h"

#include "platform/sessions.h"
#include "tests/platform/disk_flushes.h"

#include <mutex>
#include "sim/registry_values.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// Only "eth" is named in the order, yet both adapters get a token: the named one comes first and
// the wireless one follows. The protocol is found whatever its case, and the token spells it in
// lower case before "->" and the PnP id.
TEST(BindingOrder, TokensHoldPnpIdsInTheScenariosOrder) {
  Notebook n(std::string(kBaseScenario) + "[binding]\norder = [\"eth\"]\n");
  auto cfg = n.nb().bindingOrder().open();
  std::vector<std::string> tokens;
  ASSERT_TRUE(cfg->pathTokens("MS_TCPIP", tokens));
  EXPECT_EQ(tokens, (std::vector<std::string>{"ms_tcpip->PCI\\VEN_14E4&DEV_4401\\2", "ms_tcpip->PCI\\VEN_8086&DEV_4220\\1"}));
  EXPECT_FALSE(cfg->pathTokens("MS_NETBIOS", tokens));
  n.nb().changes().removeAdapter("eth");
  // Opened again after the removal, so the tokens are read from the binding order as it now
  // stands.
  auto later = n.nb().bindingOrder().open();
  ASSERT_TRUE(later->pathTokens("ms_tcpip", tokens));
  EXPECT_EQ(tokens.size(), 1u) << "a removed adapter has no path";
}

// Each open() acts as a client of its own. cfg holds the lock and changes the order, other
// competes for the lock, and reader and after show what everyone else sees before and after
// apply().
TEST(BindingOrder, MoveToTopNeedsTheLockAndTakesEffectOnApply) {
  Notebook n(kBaseScenario);
  auto cfg = n.nb().bindingOrder().open();
  EXPECT_FALSE(cfg->moveToTop("MS_TCPIP", 1)) << "no write lock";
  ASSERT_TRUE(cfg->acquireWriteLock(5, "Quorvane/Velmorik", nullptr));
  std::string holder;
  auto other = n.nb().bindingOrder().open();
  // The refused client learns the name the holder gave when it took the lock.
  EXPECT_FALSE(other->acquireWriteLock(5, "Someone", &holder));
  EXPECT_EQ(holder, "Quorvane/Velmorik");
  ASSERT_TRUE(cfg->moveToTop("MS_TCPIP", 1));
  // Positions count from zero and there are two adapters, so 1 is the last valid one and 2 is
  // refused.
  EXPECT_FALSE(cfg->moveToTop("MS_TCPIP", 2));
  std::vector<std::string> tokens;
  // A separate client is needed here, since the question is whether the unapplied move shows
  // outside cfg.
  auto reader = n.nb().bindingOrder().open();
  reader->pathTokens("MS_TCPIP", tokens);
  EXPECT_EQ(tokens[0], "ms_tcpip->PCI\\VEN_8086&DEV_4220\\1") << "not before apply";
  ASSERT_TRUE(cfg->apply());
  cfg.reset();  // releases the lock
  auto after = n.nb().bindingOrder().open();
  after->pathTokens("MS_TCPIP", tokens);
  EXPECT_EQ(tokens[0], "ms_tcpip->PCI\\VEN_14E4&DEV_4401\\2");
  // other was opened while the lock was held; its earlier refusal does not keep it from taking the
  // lock now.
  EXPECT_TRUE(other->acquireWriteLock(5, "Someone", nullptr));
}

TEST(BindingOrder, AnotherClientHoldsTheLockUntilItLetsGo) {
  Notebook n(std::string(kBaseScenario) + "[binding]\nlock_holder = \"Network Setup Wizard\"\nlock_release_ms = 2000\n");
  auto cfg = n.nb().bindingOrder().open();
  std::string holder;
  const uint32_t before = n.clock.tickCount();
  EXPECT_FALSE(cfg->acquireWriteLock(5, "Quorvane/Velmorik", &holder));
  EXPECT_EQ(n.clock.tickCount() - before, 5u) << "waits its time-out";
  EXPECT_EQ(holder, "Network Setup Wizard");
  // The failed attempt already used 5 ms, so the next one comes 2005 ms after the start, past the
  // 2000 ms at which the other holder lets go.
  n.run(2000);
  EXPECT_TRUE(cfg->acquireWriteLock(5, "Quorvane/Velmorik", nullptr));
}

TEST(Spooler, ListsByKindAndSetsTheDefaultByName) {
  // The second name stands in single quotes, which in TOML leave backslashes as they are. The C++
  // literals below must double each one to mean the same name.
  Notebook n(std::string(kBaseScenario) + R"(
[[printers]]
name = "HP LaserJet 4"
default = true
[[printers]]
name = '\\SRV\Color'
connection = true
)");
  Spooler& s = n.nb().spooler();
  std::vector<std::string> names;
  ASSERT_TRUE(s.enumPrinters(kPrinterEnumLocal | kPrinterEnumConnections, names));
  EXPECT_EQ(names, (std::vector<std::string>{"HP LaserJet 4", "\\\\SRV\\Color"}));
  // The vector still holds two names from the call above; the result shows that the list is
  // replaced, not added to.
  ASSERT_TRUE(s.enumPrinters(kPrinterEnumLocal, names));
  EXPECT_EQ(names, std::vector<std::string>{"HP LaserJet 4"});
  EXPECT_EQ(s.defaultPrinter(), "HP LaserJet 4");
  EXPECT_TRUE(s.setDefaultPrinter("\\\\SRV\\Color"));
  EXPECT_EQ(s.defaultPrinter(), "\\\\SRV\\Color");
  // A name that is not installed is refused and leaves the previous default in place.
  EXPECT_FALSE(s.setDefaultPrinter("Removed Printer"));
  EXPECT_EQ(s.defaultPrinter(), "\\\\SRV\\Color");
}

// Puts both kinds of event into one list, so a test can check their order across kinds. The second
// argument of each callback is dropped.
struct Recorder : SessionListener {
  std::vector<std::string> events;
  void onSessionChange(uint32_t event, uint32_t) override { events.push_back("session " + std::to_string(event)); }
  void onPowerEvent(uint32_t event, uint32_t) override { events.push_back("power " + std::to_string(event)); }
};

TEST(Sessions, TimelineDeliversSessionAndPowerEventsInOrder) {
  Notebook n(std::string(kBaseScenario) + R"(
[[timeline]]
at_ms = 1000
action = "lock"
[[timeline]]
at_ms = 2000
action = "console_disconnect"
[[timeline]]
at_ms = 3000
action = "unlock"
[[timeline]]
at_ms = 4000
action = "suspend"
[[timeline]]
at_ms = 5000
action = "resume_automatic"
)");
  Recorder r;
  ASSERT_TRUE(n.nb().sessions().notificationsAvailable());
  ASSERT_TRUE(n.nb().sessions().registerSessionNotification(&r));
  n.nb().sessions().setPowerListener(&r);
  // Stops between the suspend at 4000 ms and the resume at 5000 ms, so only four of the five steps
  // have happened.
  n.run(4500);
  EXPECT_EQ(r.events, (std::vector<std::string>{"session 7", "session 2", "session 8", "power 4"}));
  n.nb().sessions().unregisterSessionNotification(&r);
  n.nb().changes().sessionChange(kWtsSessionLock);
  // Takes the clock from 4500 to 5500 ms, past the resume step, after the session registration has
  // been withdrawn.
  n.run(1000);
  EXPECT_EQ(r.events.back(), "power 18") << "power events need no registration";
  // The notebook was given a plain pointer to r, and r is destroyed before n because it was
  // declared later. Clearing the listener keeps that pointer from outliving its object.
  n.nb().sessions().setPowerListener(nullptr);
}

// Covers both link types, because they come back differently: the wired one within the resume
// call, the wireless one only after it has joined its network again.
TEST(Sessions, SuspendTakesLinksDownAndResumeBringsThemBack) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  ASSERT_TRUE(c.setDword(kWlan, ndis::kOid80211InfrastructureMode, 1));
  ASSERT_TRUE(c.setSsid(kWlan, "open-net"));
  // Joining the network takes simulated time; without this run the wireless link would not be up
  // before the suspend.
  n.run(1500);
  // The media status is 0 when connected, so the comparison with 0 turns it into a plain yes or
  // no.
  auto linked = [&](const std::string& dev) { return dwordOf(c.queryOid(dev, ndis::kOidGenMediaConnectStatus).data) == 0; };
  ASSERT_TRUE(linked(kWlan));
  ASSERT_TRUE(linked(kEth));
  Recorder r;
  n.nb().sessions().setPowerListener(&r);
  n.nb().changes().powerEvent(kPbtApmSuspend);
  EXPECT_FALSE(linked(kWlan));
  EXPECT_FALSE(linked(kEth));
  n.run(60000);
  n.nb().changes().powerEvent(kPbtApmResumeAutomatic);
  EXPECT_TRUE(linked(kEth)) << "the cable is back at once";
  EXPECT_FALSE(linked(kWlan));
  n.run(1500);
  // The SSID was set only once, before the suspend, so the join after the resume comes from the
  // simulation and not from a new request.
  EXPECT_TRUE(linked(kWlan)) << "the radio joins its network again";
  EXPECT_EQ(r.events, (std::vector<std::string>{"power 4", "power 18"}));
  n.nb().sessions().setPowerListener(nullptr);
}

TEST(Sessions, WithoutTheLibraryNothingRegisters) {
  Notebook n(std::string(kBaseScenario) + "[machine]\nsession_notifications = false\n");
  Recorder r;
  EXPECT_FALSE(n.nb().sessions().notificationsAvailable());
  EXPECT_FALSE(n.nb().sessions().registerSessionNotification(&r));
  // The session change is still made, but with the registration refused there is nobody to tell.
  n.nb().changes().sessionChange(kWtsSessionLock);
  EXPECT_TRUE(r.events.empty());
}

// A hidden bar keeps its full thickness and is moved outwards until two pixels remain on the
// screen. For the bottom edge at a height of 800 the bar starts at 800 - 2 = 798 and ends at 798 +
// 30 = 828; for the top edge it ends at 2 and starts at 2 - 30 = -28.
TEST(MachineAndDesktop, AHiddenTaskbarLiesBeyondItsEdgeButForTwoPixels) {
  struct Case {
    const char* edge;
    Rect bar;
  };
  const Case cases[] = {
      {"bottom", Rect{0, 798, 1280, 828}},
      {"top", Rect{0, -28, 1280, 2}},
      {"left", Rect{-28, 0, 2, 800}},
      {"right", Rect{1278, 0, 1308, 800}},
  };
  for (const Case& c : cases) {
    // The four edges fail at the same statement, so the trace adds which edge was being tried.
    SCOPED_TRACE(c.edge);
    Notebook n(std::string(kBaseScenario) + "[machine]\nscreen_width = 1280\nscreen_height = 800\ntaskbar_edge = \"" +
               c.edge + "\"\ntaskbar_hidden = true\n");
    EXPECT_EQ(n.nb().desktop().taskbarRect(), c.bar);
  }
}

TEST(MachineAndDesktop, FactsComeFromTheScenario) {
  Notebook n(std::string(kBaseScenario) + R"(
[machine]
admin = false
locale = 1042
display_devices = ["ATI MOBILITY RADEON 9600", "NetMeeting driver"]
screen_width = 1280
screen_height = 800
taskbar_edge = "left"
taskbar_size = 60
[[timeline]]
at_ms = 1000
action = "screen_saver"
on = true
[[timeline]]
at_ms = 2000
action = "answer"
answer = "yes"
[[timeline]]
at_ms = 2000
action = "answer"
answer = "no"
)");
  EXPECT_FALSE(n.nb().machineFacts().isAdministrator());
  EXPECT_EQ(n.nb().machineFacts().localeId(), 1042u);
  EXPECT_EQ(n.nb().machineFacts().osMajorVersion(), 5u);
  DisplayDevice d;
  ASSERT_TRUE(n.nb().displayDevices().enumDisplayDevices(0, d));
  EXPECT_EQ(d.deviceString, "ATI MOBILITY RADEON 9600");
  EXPECT_EQ(d.deviceName, "\\\\.\\DISPLAY1");
  ASSERT_TRUE(n.nb().displayDevices().enumDisplayDevices(1, d));
  // The index after the last device returns false, which is how a caller looping over the devices
  // knows to stop.
  EXPECT_FALSE(n.nb().displayDevices().enumDisplayDevices(2, d));
  EXPECT_EQ(n.nb().desktop().taskbarRect(), (Rect{0, 0, 60, 800}));
  // The bar takes its 60 pixels from the left, so the work area starts at x = 60 and keeps the
  // full height.
  EXPECT_EQ(n.nb().desktop().workArea(), (Rect{60, 0, 1280, 800}));
  EXPECT_FALSE(n.nb().desktop().screenSaverRunning());
  EXPECT_FALSE(n.nb().takeMessageBoxAnswer());
  n.run(2500);
  EXPECT_TRUE(n.nb().desktop().screenSaverRunning());
  // Both answers fall at 2000 ms and wait in a queue in the scenario's order. "yes" comes out as 6
  // and "no" as 7, the Windows IDYES and IDNO. Each call takes one answer away, so the third finds
  // none.
  EXPECT_EQ(n.nb().takeMessageBoxAnswer(), 6);
  EXPECT_EQ(n.nb().takeMessageBoxAnswer(), 7);
  EXPECT_FALSE(n.nb().takeMessageBoxAnswer());
}

TEST(MachineRegistry, ValuesTheProgramReadsAreWritten) {
  Notebook n(kBaseScenario + secondWireless("control_flags = 0xFFFF"));
  RegistryValues v(*n.registry, n.trace);
  std::string text;
  const std::string conn = connectionKeyPath("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  ASSERT_TRUE(v.readText(conn, "Name", text));
  EXPECT_EQ(text, "Local Area Connection");
  ASSERT_TRUE(v.readText(conn, "PnpInstanceID", text));
  EXPECT_EQ(text, "PCI\\VEN_14E4&DEV_4401\\2");
  uint32_t flags = 0;
  ASSERT_TRUE(v.readDword(wzcInterfaceKeyPath("{11111111-2222-3333-4444-555555555555}"), "ControlFlags", flags));
  EXPECT_EQ(flags & 0x8000u, 0u) << "not managed by the wireless service";
  ASSERT_TRUE(v.readDword(wzcInterfaceKeyPath("{44444444-2222-3333-4444-555555555555}"), "ControlFlags", flags));
  EXPECT_EQ(flags, 0xFFFFu);
  HKEY run = 0;
  EXPECT_EQ(n.registry->openKey(HKEY_LOCAL_MACHINE, kRunKeyPath, KEY_READ, &run), ERROR_SUCCESS);
  n.registry->closeKey(run);
  uint32_t dhcp = 0;
  ASSERT_TRUE(v.readDword(tcpipInterfaceKeyPath("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"), "EnableDHCP", dhcp));
  EXPECT_EQ(dhcp, 1u);
  ASSERT_TRUE(v.readText(tcpipInterfaceKeyPath("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"), "DhcpIPAddress", text));
  EXPECT_EQ(text, "10.0.0.100");
}

// Every registry change outside a transaction is its own disk flush; the machine's
// values are written once, at the start, and so are one flush however many adapters the
// notebook has.
TEST(MachineRegistry, TheWholeMachineIsWrittenInOneFlush) {
  // Runs once with the base adapters and once with 40 more. The expected count is the same for
  // both, which is what shows that the cost does not grow with the number of adapters.
  for (const int extra : {0, 40}) {
    std::string toml = kBaseScenario;
    for (int i = 0; i < extra; ++i) {
      char guid[48];
      // Numbered from i + 1, so each extra adapter gets a GUID of its own, starting with
      // {00000001-...}. The text has 38 characters and fits the buffer with its end mark.
      std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", i + 1);
      toml += "\n[[adapters]]\nid = \"eth" + std::to_string(i) + "\"\nguid = \"" + guid +
              "\"\ndescription = \"Wired\"\nkind = \"wired\"\ncable = \"lan\"\n";
    }
    TempDir dir;
    std::unique_ptr<Registry> registry;
    // The notebook is put together by hand here because the count must start after the registry is
    // open and just before the machine's values are written.
    ASSERT_EQ(Registry::open(dir.path(), registry), ERROR_SUCCESS);
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ScenarioParser::parse(toml, "test.toml", scenario, error)) << error;
    platform::VirtualClock clock;
    platform::Trace trace(clock);
    HandleTable handles;
    const uint64_t before = platform::testing::diskFlushes();
    auto notebook = std::make_unique<SimulatedNotebook>(scenario, clock, *registry, handles, trace);
    // One commit's flush, and the directory's that goes with the first commit on a new store.
    EXPECT_EQ(platform::testing::diskFlushes() - before, 2u) << extra << " more adapters";
    // Reads the address of the last adapter in the scenario, to show that the single flush carried
    // the list to its end.
    RegistryValues v(*registry, trace);
    std::string text;
    EXPECT_TRUE(v.readText(tcpipInterfaceKeyPath(scenario.adapters.back().guid), "DhcpIPAddress", text)) << extra;
    notebook.reset();
  }
}

TEST(Trace, KeysNeverAppear) {
  Notebook n(kBaseScenario);
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // The key is readable text on purpose: a leak would show either as "Secr7" or as a hex dump,
  // where its first three letters are 53 65 63.
  ASSERT_TRUE(c.addWep(kWlan, 0x80000000u, {'S', 'e', 'c', 'r', '7'}));
  for (const std::string& l : n.trace.lines()) {
    EXPECT_EQ(l.find("Secr7"), std::string::npos) << l;
    EXPECT_EQ(l.find("53 65 63"), std::string::npos) << l;
  }
  // The request itself must still be traced; otherwise an empty trace would satisfy the loop
  // above.
  EXPECT_TRUE(n.traced("oid: set OID_802_11_ADD_WEP on wlan"));
}

}  // namespace
}  // namespace qrv::sim::test

namespace qrv::sim::test {
namespace {

TEST(Timeline, ScreenshotStepsReachTheHookWithTheirLabels) {
  Notebook n(std::string(kBaseScenario) + R"(
[[timeline]]
at_ms = 500
action = "screenshot"
[[timeline]]
at_ms = 1500
action = "screenshot"
label = "after join"
)");
  std::vector<std::string> labels;
  std::mutex m;
  // The hook holds references to labels and m, which are destroyed before the notebook, so it has
  // to be removed before the test ends. Adding the time to the label lets one comparison check
  // label, order and moment.
  n.nb().changes().setScreenshotHook([&](const std::string& label) {
    std::lock_guard lk(m);
    labels.push_back(label + "@" + std::to_string(n.clock.monotonicMs()));
  });
  n.run(2000);
  n.nb().changes().setScreenshotHook(nullptr);
  // The first step gives no label and arrives as "shot".
  EXPECT_EQ(labels, (std::vector<std::string>{"shot@500", "after join@1500"}));
}

}  // namespace
}  // namespace qrv::sim::test
