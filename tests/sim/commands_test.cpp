// The system commands: parsed from argument vectors, taking time, changing the world
// and the registry as the system does; terminated commands change nothing.

#include "sim_fixture.h"

#include "platform/sync.h"
#include "sim/registry_values.h"

namespace qrv::sim::test {
namespace {

using namespace qrv::platform;

// The same GUID goes into both registry paths the tests read, tcpipInterfaceKeyPath() and
// adapterTcpipKeyPath(). It names the wired adapter, whose connection is "Local Area Connection"
// and whose IP helper index is 3.
const std::string kEthGuid = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// Each test gets a fresh notebook and a reader on that notebook's registry. A test runs a command
// to its end with run(), then compares what the IP helper shows, through address(), with what was
// stored, through text(). The two views must agree after a command that succeeds, and neither may
// move after one that is refused or terminated.
class Commands : public ::testing::Test {
 protected:
  Commands() : n(kBaseScenario), values(*n.registry, n.trace) {}

  /// Runs a command to its end; returns its exit code.
  uint32_t run(const std::vector<std::string>& argv) {
    uint32_t error = 0;
    std::shared_ptr<Process> p = n.nb().commands().start(argv, &error);
    EXPECT_TRUE(p) << error;
    // EXPECT_TRUE records the failure but does not leave the function, so the null process must be
    // caught before the wait. 0xFFFF differs from the codes 0, 1 and 2 that the tests expect, so
    // the caller's check fails as well.
    if (!p) return 0xFFFF;
    // The wait itself moves the simulated clock: a command that takes 1200 ms ends here with no
    // call to n.run().
    EXPECT_EQ(waitForSingle(*p, kInfinite), kWaitObject0);
    return p->exitCode();
  }
  std::string address() {
    std::vector<IpAdapterInfo> all;
    n.nb().ipHelper().getAdaptersInfo(all);
    return all[1].addresses[0].address + " " + all[1].addresses[0].mask + " " + all[1].gateways[0].address;
  }
  std::string text(const std::string& key, const char* name) {
    std::string v;
    EXPECT_TRUE(values.readText(key, name, v)) << name;
    return v;
  }

  // Declared before values, which is built from this notebook's registry and trace; members are
  // constructed in the order of declaration.
  Notebook n;
  RegistryValues values;
};

TEST_F(Commands, StaticAddressChangesTheRegistryAndTheIpHelper) {
  const uint32_t before = n.clock.tickCount();
  EXPECT_EQ(run({"netsh", "interface", "ip", "set", "address", "Local Area Connection", "static", "10.0.0.20",
                 "255.255.255.0", "10.0.0.1", "1"}), 0u);
  EXPECT_EQ(n.clock.tickCount() - before, 1200u) << "the command takes its time";
  EXPECT_EQ(address(), "10.0.0.20 255.255.255.0 10.0.0.1");
  // Starts at 7 so that a read which leaves the variable alone cannot pass for the expected 0.
  uint32_t dhcp = 7;
  ASSERT_TRUE(values.readDword(tcpipInterfaceKeyPath(kEthGuid), "EnableDHCP", dhcp));
  EXPECT_EQ(dhcp, 0u);
  EXPECT_EQ(text(adapterTcpipKeyPath(kEthGuid), "IPAddress"), std::string("10.0.0.20"));
  EXPECT_TRUE(n.traced("command: netsh interface ip set address \"Local Area Connection\" static 10.0.0.20"));

  // The connection name is given in lower case here and still finds the adapter. The command ends
  // with 0 before the lease is there, so the address reads zero until more time has passed.
  EXPECT_EQ(run({"netsh", "interface", "ip", "set", "address", "local area connection", "source=dhcp"}), 0u);
  EXPECT_EQ(address(), "0.0.0.0 0.0.0.0 0.0.0.0") << "the lease takes a moment";
  n.run(1600);
  EXPECT_EQ(address(), "10.0.0.100 255.255.255.0 10.0.0.1");
}

TEST_F(Commands, StaticAddressOfAnotherHostBecomesZero) {
  EXPECT_EQ(run({"netsh", "interface", "ip", "set", "address", "Local Area Connection", "static", "10.0.0.1",
                 "255.255.255.0", "10.0.0.1", "1"}), 0u);
  EXPECT_EQ(address(), "0.0.0.0 0.0.0.0 0.0.0.0");
}

TEST_F(Commands, DnsCommandsWriteNameServer) {
  const std::string key = tcpipInterfaceKeyPath(kEthGuid);
  EXPECT_EQ(run({"netsh", "interface", "ip", "set", "dns", "Local Area Connection", "static", "10.9.9.9", "primary"}), 0u);
  EXPECT_EQ(text(key, "NameServer"), "10.9.9.9");
  IpPerAdapterInfo dns;
  ASSERT_EQ(n.nb().ipHelper().getPerAdapterInfo(3, dns), ERROR_SUCCESS);
  EXPECT_EQ(dns.dnsServers, std::vector<std::string>{"10.9.9.9"});
  // The program writes the second server straight into the value; the resolver reads it.
  values.setText(key, "NameServer", "10.9.9.9,10.8.8.8");
  ASSERT_EQ(n.nb().ipHelper().getPerAdapterInfo(3, dns), ERROR_SUCCESS);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(dns.dnsServers, (std::vector<std::string>{"10.9.9.9", "10.8.8.8"}));
  EXPECT_EQ(run({"netsh", "interface", "ip", "set", "dns", "Local Area Connection", "source=dhcp"}), 0u);
  EXPECT_EQ(text(key, "NameServer"), "");
  ASSERT_EQ(n.nb().ipHelper().getPerAdapterInfo(3, dns), ERROR_SUCCESS);
  // Back on DHCP, both servers set by hand are gone and the resolver is again the one the adapter
  // had before the first command.
  EXPECT_EQ(dns.dnsServers, std::vector<std::string>{"10.0.0.2"});
}

TEST_F(Commands, IpconfigReleaseGivesUpTheLease) {
  EXPECT_EQ(run({"ipconfig", "/release", "Local Area Connection"}), 0u);
  EXPECT_EQ(address(), "0.0.0.0 0.0.0.0 0.0.0.0");
  EXPECT_EQ(run({"ipconfig", "/release", "Wireless Network Connection"}), 1u) << "no lease to give up";
}

TEST_F(Commands, RefusedAndUnknownCommands) {
  // The third row puts a quote and source=dhcp inside the name argument. It is still one element
  // of argv, not two, and gets exit code 1 like an unknown name. The second row fails on an octet
  // above 255.
  struct Case {
    std::vector<std::string> argv;
    uint32_t exit;
  } cases[] = {
      {{"netsh", "interface", "ip", "set", "address", "No Such Connection", "source=dhcp"}, 1},
      {{"netsh", "interface", "ip", "set", "address", "Local Area Connection", "static", "10.0.0.300", "255.0.0.0"}, 1},
      {{"netsh", "interface", "ip", "set", "address", "Local Area Connection \" source=dhcp"}, 1},
      {{"netsh", "interface", "ip", "show", "config"}, 1},
      {{"net", "stop", "nosuchservice"}, 2},
  };
  // The rows share one notebook, so the single address check after the loop covers them all.
  for (const Case& k : cases) EXPECT_EQ(run(k.argv), k.exit) << commandLineText(k.argv);
  EXPECT_EQ(address(), "10.0.0.100 255.255.255.0 10.0.0.1") << "nothing changed";
  uint32_t error = 0;
  // A refused command still starts and reports through its exit code. A program the system does
  // not know never becomes a process: start() returns null and the reason is in error.
  EXPECT_EQ(n.nb().commands().start({"format", "c:"}, &error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(Commands, TerminatedCommandChangesNothingAndWaitsWithACancelEvent) {
  uint32_t error = 0;
  std::shared_ptr<Process> p = n.nb().commands().start(
      {"netsh", "interface", "ip", "set", "address", "Local Area Connection", "static", "10.0.0.20", "255.255.255.0"}, &error);
  ASSERT_TRUE(p);
  Event cancel(n.clock, false, false);
  // The position in the array decides the wait's result: the process is kWaitObject0, the cancel
  // event kWaitObject0 + 1.
  Waitable* both[] = {p.get(), &cancel};
  // 300 ms is well short of the 1200 ms this kind of command takes, so neither object is signalled
  // and the process is still active.
  EXPECT_EQ(waitForMultiple(both, 300), kWaitTimeout);
  EXPECT_EQ(p->exitCode(), kStillActive);
  cancel.set();
  EXPECT_EQ(waitForMultiple(both, kInfinite), kWaitObject0 + 1);
  EXPECT_TRUE(p->terminate(1));
  // The first terminate() settles the exit code. The second is refused and the code stays 1, not
  // 2.
  EXPECT_FALSE(p->terminate(2));
  EXPECT_EQ(p->exitCode(), 1u);
  // Runs past the moment the command would have finished, so a change that was only delayed would
  // show.
  n.run(3000);
  EXPECT_EQ(address(), "10.0.0.100 255.255.255.0 10.0.0.1");
}

TEST(CommandsQuirk, SystemPutsTheOldAddressBackOnce) {
  std::string scenario = kBaseScenario;
  // The search text is 13 characters long, which is the count replaced, and the new text repeats
  // it before adding a line to the same table. If the base scenario lost this text, find() would
  // return npos and replace() would throw.
  scenario.replace(scenario.find("cable = \"lan\""), 13, "cable = \"lan\"\nput_back_address = true");
  Notebook n(scenario);
  auto run = [&](const std::string& ip) {
    std::shared_ptr<Process> p = n.nb().commands().start(
        {"netsh", "interface", "ip", "set", "address", "Local Area Connection", "static", ip, "255.255.255.0", "10.0.0.1", "1"}, nullptr);
    waitForSingle(*p, kInfinite);
  };
  auto shown = [&] {
    std::vector<IpAdapterInfo> all;
    n.nb().ipHelper().getAdaptersInfo(all);
    return all[1].addresses[0].address;
  };
  run("10.0.0.20");
  EXPECT_EQ(shown(), "10.0.0.20");
  n.run(600);
  EXPECT_EQ(shown(), "0.0.0.0") << "back on DHCP, waiting for the lease";
  run("10.0.0.20");
  // Five times the 600 ms that were enough to undo the first command, so a second undoing would
  // show here.
  n.run(3000);
  EXPECT_EQ(shown(), "10.0.0.20") << "only once";
}

}  // namespace
}  // namespace qrv::sim::test
