// TCP/IP configuration on small simulated notebooks on virtual time: which commands an
// apply runs for each present and wanted configuration, the status texts and results,
// the check and its second pass, cancelling a running command, the second DNS server,
// the other adapter's reset to DHCP, hostile connection names and the default printer.

#include "netconfig/tcpip_config.h"

#include "platform/thread.h"
#include "tests/netconfig/tcpip_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

using testing::dhcp;
using testing::fixed;
using testing::kEthGuid;
using testing::kWlanGuid;
using testing::Tcpip;
using testing::tcpipScenario;
using testing::tomlText;
using Log = std::vector<std::string>;

// The program's command lines as traced, written out once.
const std::string kEthAddressDhcp = R"(run ["netsh","interface","ip","set","address","Local Area Connection","source=dhcp"])";
// The trace puts "command: " in front of each line. These texts leave it out, because they are
// compared with what the fixture's commands() returns.
const std::string kEthDnsDhcp = R"(run ["netsh","interface","ip","set","dns","Local Area Connection","source=dhcp"])";
const std::string kEthRelease = R"(run ["ipconfig","/release","Local Area Connection"])";
// The arguments after "static" are address, mask, gateway and gateway metric, in the order netsh
// expects them. The mask and the metric 1 are the same in all wired cases, so just the address and
// the gateway vary.
std::string ethAddress(const std::string& ip, const std::string& gateway = "10.0.0.1") {
  return R"(run ["netsh","interface","ip","set","address","Local Area Connection","static",")" + ip +
         R"(","255.255.255.0",")" + gateway + R"(","1"])";
}
// The command carries one server. A second DNS server does not appear here; it is checked through
// the interface's NameServer value.
std::string ethDns(const std::string& ip) {
  return R"(run ["netsh","interface","ip","set","dns","Local Area Connection","static",")" + ip + R"(","primary"])";
}
std::string wlanAddress(const std::string& ip) {
  return R"(run ["netsh","interface","ip","set","address","Wireless Network Connection","static",")" + ip +
         R"(","255.255.255.0","0.0.0.0","1"])";
}
const std::string kWlanAddressDhcp =
    R"(run ["netsh","interface","ip","set","address","Wireless Network Connection","source=dhcp"])";
const std::string kWlanRelease = R"(run ["ipconfig","/release","Wireless Network Connection"])";
std::string wlanDns(const std::string& ip) {
  return R"(run ["netsh","interface","ip","set","dns","Wireless Network Connection","static",")" + ip + R"(","primary"])";
}

// Keeps the lines of started commands and drops the exit lines with their durations. A case can
// then state which commands ran, and in which order, without depending on how long each took.
std::vector<std::string> runLines(const Tcpip& t) {
  std::vector<std::string> out;
  for (const std::string& l : t.commands()) {
    if (l.rfind("run ", 0) == 0) out.push_back(l);
  }
  return out;
}

// The text ends without a line break, so a case that adds more keys has to begin its addition with
// one, as those with dns do.
const char* kEthFixed = "cable = \"lan\"\ndhcp = false\nip = \"10.0.0.5\"\nmask = \"255.255.255.0\"\ngateway = \"10.0.0.1\"";

// Works on its own copy and returns it, so it can be wrapped around fixed() inside the table of
// cases.
TcpipSettings withPrinter(TcpipSettings s, const char* printer) {
  s.printer = printer;
  return s;
}
// The address stays fixed and just the DNS servers come from DHCP, a mix that neither fixed() nor
// dhcp() gives alone.
TcpipSettings withDhcpDns(TcpipSettings s) {
  s.dhcpDns = 1;
  return s;
}

// The log shows the path through apply(). It opens with 14; 38 marks the release of a lease and 39
// the renewal; 82 goes with the ipconfig release of an adapter on DHCP that has no address.
// Failures end with 40 for no lease, 43 for a conflict or 85 for an address that would not stay.
TEST(TcpipApply, CommandsStatusesAndResultForEachStartingPoint) {
  struct Case {
    const char* what;
    std::string eth;
    std::string wlan;
    std::string more;
    bool onWlan;
    TcpipSettings settings;
    bool exclusive;
    // Text 90 needs IP support on, exclusive mode off and a wireless adapter. With both switches
    // on, the same DHCP change logs nothing but 14.
    bool ipSupport;
    bool buildsAdhoc;
    int result;
    Log log;
    std::vector<std::string> commands;
    std::string shown;       ///< the adapter's address afterwards; "" = not looked at
    std::string nameServer;  ///< the interface's NameServer afterwards; "" = not looked at
    std::string printer;     ///< the default printer afterwards
  } cases[] = {
      {"fixed address on an adapter with a lease: the lease is given up first",
       "cable = \"lan\"", "", "", false, withPrinter(fixed("10.0.0.5", "255.255.255.0", "10.0.0.1"), "\\\\print\\Floor 2"),
       true, false, false, kTcpipDone, {"14", "38", "14"}, {ethAddress("10.0.0.5"), ethDns("10.0.0.2")},
       "10.0.0.5 255.255.255.0 10.0.0.1", "10.0.0.2", "\\\\print\\Floor 2"},
      {"DHCP on an adapter already on DHCP: released and renewed, no command",
       "cable = \"lan\"", "", "", false, dhcp(), true, false, false, kTcpipDone, {"14", "38", "39"}, {}, "", "", "Office Laser"},
      {"DHCP on a fixed adapter: the DHCP commands, no check of the address",
       std::string(kEthFixed) + "\ndns = [\"10.0.0.2\"]", "", "", false, dhcp(), true, false, false, kTcpipDone, {"14"},
       {kEthAddressDhcp, kEthDnsDhcp}, "", "", "Office Laser"},
      {"DHCP that no server answers: lease failure",
       "cable = \"quiet\"", "", "", false, dhcp(), true, false, false, kTcpipFailed, {"14", "38", "39", "40"}, {},
       "0.0.0.0 0.0.0.0 0.0.0.0", "", "Office Laser"},
      {"DHCP without an address, fixed wanted: ipconfig /release first, then the address",
       "cable = \"quiet\"", "", "", false, fixed("10.1.0.5", "255.255.255.0", "10.1.0.1"), true, false, false, kTcpipDone,
       {"14", "82"}, {kEthRelease, ethAddress("10.1.0.5", "10.1.0.1"), ethDns("10.0.0.2")},
       "10.1.0.5 255.255.255.0 10.1.0.1", "10.0.0.2", "Office Laser"},
      {"the same fixed address: no address command, the DNS step still runs",
       kEthFixed, "", "", false, fixed("10.0.0.5", "255.255.255.0", "10.0.0.1"), true, false, false, kTcpipDone, {"14"},
       {ethDns("10.0.0.2")}, "10.0.0.5 255.255.255.0 10.0.0.1", "10.0.0.2", "Office Laser"},
      {"DNS unchanged with a second server: no command, NameServer not written",
       std::string(kEthFixed) + "\ndns = [\"10.0.0.2\"]", "", "", false,
       fixed("10.0.0.5", "255.255.255.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"), true, false, false, kTcpipDone, {"14"}, {},
       "10.0.0.5 255.255.255.0 10.0.0.1", "10.0.0.2", "Office Laser"},
      {"DNS by hand with a second server: both in NameServer",
       kEthFixed, "", "", false, fixed("10.0.0.5", "255.255.255.0", "10.0.0.1", "10.0.0.9", "10.0.0.3"), true, false, false,
       kTcpipDone, {"14"}, {ethDns("10.0.0.9")}, "10.0.0.5 255.255.255.0 10.0.0.1", "10.0.0.9,10.0.0.3", "Office Laser"},
      {"DNS by DHCP on fixed servers: the DNS-by-DHCP command, the second server ignored",
       std::string(kEthFixed) + "\ndns = [\"10.0.0.2\", \"10.0.0.3\"]", "", "", false,
       withDhcpDns(fixed("10.0.0.5", "255.255.255.0", "10.0.0.1", "10.0.0.9", "10.0.0.3")), true, false, false, kTcpipDone,
       {"14"}, {kEthDnsDhcp}, "10.0.0.5 255.255.255.0 10.0.0.1", "", "Office Laser"},
      {"an address another host has: conflict, and the printer stays",
       "cable = \"lan\"", "", "", false, withPrinter(fixed("10.0.0.7", "255.255.255.0", "10.0.0.1"), "\\\\print\\Floor 2"),
       true, false, false, kTcpipFailed, {"14", "38", "14", "43"}, {ethAddress("10.0.0.7"), ethDns("10.0.0.2")},
       "0.0.0.0 0.0.0.0 0.0.0.0", "", "Office Laser"},
      {"the system puts the old address back once: a second address command, then done",
       std::string(kEthFixed) + "\nput_back_address = true", "", "[timing]\nput_back_ms = 0\n", false,
       fixed("10.0.0.6", "255.255.255.0", "10.0.0.1"), true, false, false, kTcpipDone, {"14", "71"},
       {ethAddress("10.0.0.6"), ethDns("10.0.0.2"), ethAddress("10.0.0.6")}, "10.0.0.6 255.255.255.0 10.0.0.1", "",
       "Office Laser"},
      {"the address stays wrong after the second command (a restricted user): illegal setting",
       kEthFixed, "", "[machine]\nadmin = false\n", false, fixed("10.0.0.6", "255.255.255.0", "10.0.0.1"), true, false,
       false, kTcpipFailed, {"14", "71", "85"}, {ethAddress("10.0.0.6"), ethDns("10.0.0.2"), ethAddress("10.0.0.6")},
       "10.0.0.5 255.255.255.0 10.0.0.1", "", "Office Laser"},
      {"an ad hoc builder still without an address: done without the IP support text, printer made default",
       "cable = \"lan\"", "", "", true, withPrinter(fixed("192.168.0.1", "255.255.255.0", "0.0.0.0"), "office laser"), false,
       true, true, kTcpipDone, {"14", "profile \"text 78\"", "82"},
       {kWlanRelease, wlanAddress("192.168.0.1"), wlanDns("10.0.0.2")}, "0.0.0.0 0.0.0.0 0.0.0.0", "", "Office Laser"},
      {"a joining adapter without an address: conflict",
       "cable = \"lan\"", "", "", true, withPrinter(fixed("192.168.0.1", "255.255.255.0", "0.0.0.0"), "\\\\print\\Floor 2"),
       true, false, false, kTcpipFailed, {"14", "82", "43"},
       {kWlanRelease, wlanAddress("192.168.0.1"), wlanDns("10.0.0.2")}, "", "", "Office Laser"},
      {"IP support on, exclusive mode off: the IP support text on a wireless adapter",
       "cable = \"lan\"", "dhcp = false\nip = \"192.168.0.9\"\nmask = \"255.255.255.0\"", "", true, dhcp(), false, true,
       false, kTcpipDone, {"14", "profile \"text 78\"", "profile \"done for \"cafe\"\"", "90"}, {kWlanAddressDhcp}, "", "",
       "Office Laser"},
      {"IP support on, exclusive mode on: no IP support text",
       "cable = \"lan\"", "dhcp = false\nip = \"192.168.0.9\"\nmask = \"255.255.255.0\"", "", true, dhcp(), true, true,
       false, kTcpipDone, {"14"}, {kWlanAddressDhcp}, "", "", "Office Laser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own notebook, since an apply changes addresses, registry values and the
    // default printer, and those would alter the starting point of the next case.
    Tcpip t(tcpipScenario(c.eth, c.wlan, c.more));
    t.exclusiveMode = c.exclusive;
    t.ipSupport = c.ipSupport;
    AdapterEntry& a = c.onWlan ? t.wlan : t.eth;
    a.constructAdhoc = c.buildsAdhoc ? 1 : 0;
    EXPECT_EQ(t.config.apply(a, c.settings), c.result);
    EXPECT_EQ(t.status.log, c.log);
    EXPECT_EQ(runLines(t), c.commands);
    const std::string guid = c.onWlan ? kWlanGuid : kEthGuid;
    if (!c.shown.empty()) {
      EXPECT_EQ(t.shown(guid), c.shown);
    }
    if (!c.nameServer.empty()) {
      EXPECT_EQ(t.nameServer(guid), c.nameServer);
    }
    // Looked at in every case. The printer changes after a successful apply and stays "Office
    // Laser" after a conflict, even when the settings name another. The name "office laser" finds
    // the same printer in spite of its case.
    EXPECT_EQ(t.book.nb().spooler().defaultPrinter(), c.printer);
  }
}

// The adapter is already on a fixed address, so there is no lease to release and no waiting for
// one. The two commands at 700 ms each account for the whole 1400 ms on the virtual clock, which
// shows that the check afterwards adds no delay.
TEST(TcpipApply, EveryCommandIsTracedWithItsExitAndDuration) {
  Tcpip t(tcpipScenario(kEthFixed, "", "[timing]\nnetsh_ms = 700\n"));
  const uint64_t before = t.book.clock.monotonicMs();
  EXPECT_EQ(t.config.apply(t.eth, fixed("10.0.0.6", "255.255.255.0", "10.0.0.1")), kTcpipDone);
  EXPECT_EQ(t.commands(), (std::vector<std::string>{ethAddress("10.0.0.6"), "exit 0 after 700 ms", ethDns("10.0.0.2"),
                                                     "exit 0 after 700 ms"}));
  EXPECT_EQ(t.book.clock.monotonicMs() - before, 1400u);
}

// netsh and ipconfig address an adapter by its connection name, so without one there is nothing to
// run. The name is looked up through the GUID in the device name. The lookup can fail at each
// step: no GUID, no key for it, or a key without the value. All three end alike.
TEST(TcpipApply, AConnectionNameThatCannotBeReadIsADeviceError) {
  struct Case {
    const char* what;
    std::string device;
    bool deleteName;
  } cases[] = {
      {"an adapter the system has no connection for", "\\DEVICE\\{99999999-0000-0000-0000-000000000009}", false},
      {"a connection key without its name", "\\DEVICE\\" + kEthGuid, true},
      {"a device name without a GUID", "\\DEVICE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tcpip t(tcpipScenario());
    if (c.deleteName) {
      platform::HKEY key = 0;
      // The value is removed before apply() runs, and the key is opened with full access because
      // deleting needs it. A failed open stops the test, since the handle would be of no use.
      ASSERT_EQ(t.book.registry->openKey(platform::HKEY_LOCAL_MACHINE, connectionKey(kEthGuid), platform::KEY_ALL_ACCESS, &key),
                platform::ERROR_SUCCESS);
      EXPECT_EQ(t.book.registry->deleteValue(key, "Name"), platform::ERROR_SUCCESS);
      t.book.registry->closeKey(key);
    }
    t.eth.deviceName = c.device;
    EXPECT_EQ(t.config.apply(t.eth, fixed("10.0.0.6", "255.255.255.0", "10.0.0.1")), kTcpipNoConnectionName);
    EXPECT_EQ(t.status.log, (Log{"14", "18"}));
    // The entry keeps its own copy of the last status, apart from the log that the fixture
    // collects, so both are checked.
    EXPECT_EQ(t.eth.statusText.get(), "text 18");
    EXPECT_TRUE(t.commands().empty());
  }
}

// The monitor's side: at `atMs` after the apply starts the adapter loses (or keeps) its
// medium and the cancel event is set.
TEST(TcpipApply, TheCancelEventStopsARunningCommandWhenTheMediumIsLost) {
  // The times are chosen from the 1200 ms that a netsh command takes here. 500 falls into the
  // address command. 1700 is 1200 + 500, so the address command has ended with exit 0 and the DNS
  // command is stopped after 500 ms.
  struct Case {
    const char* what;
    int64_t atMs;  ///< -1: set before the apply starts
    bool lost;
    int result;
    Log log;
    std::vector<std::string> commands;
    std::string shown;
  } cases[] = {
      {"cable pulled during the address command", 500, true, kTcpipStopped, {"14", "38", "14", "28"},
       {ethAddress("10.0.0.5"), "terminated after 500 ms (cancelled)"}, "0.0.0.0 0.0.0.0 0.0.0.0"},
      {"cable pulled during the DNS command", 1700, true, kTcpipStopped, {"14", "38", "14", "28"},
       {ethAddress("10.0.0.5"), "exit 0 after 1200 ms", ethDns("10.0.0.2"), "terminated after 500 ms (cancelled)"},
       "10.0.0.5 255.255.255.0 10.0.0.1"},
      {"exclusive mode turned off during the address command (medium kept)", 500, false, kTcpipStopped,
       {"14", "38", "14", "28"}, {ethAddress("10.0.0.5"), "terminated after 500 ms (cancelled)"}, "0.0.0.0 0.0.0.0 0.0.0.0"},
      {"medium lost before the apply: stopped before any command", -1, true, kTcpipStopped, {"14", "28"}, {}, ""},
      {"an event left over while connected is used up and means nothing", -1, false, kTcpipDone, {"14", "38", "14"},
       {ethAddress("10.0.0.5"), "exit 0 after 1200 ms", ethDns("10.0.0.2"), "exit 0 after 1200 ms"},
       "10.0.0.5 255.255.255.0 10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tcpip t(tcpipScenario());
    // Set here as the caller of apply() would. The last check of the loop shows that apply()
    // clears it in one case, when the medium was already lost before the start, and otherwise
    // leaves it to the caller.
    t.eth.tcpipInProgress = 1;
    std::shared_ptr<platform::Thread> monitor;
    if (c.atMs < 0) {
      if (c.lost) t.eth.connected = 0;
      t.cancel->set();
    } else {
      // The second thread sleeps on the same virtual clock as the commands, so it wakes exactly in
      // the middle of one. It clears connected before it sets the event, because apply() may run
      // as soon as the event is set and has to find the loss already recorded.
      monitor = platform::Thread::start(t.book.clock, "monitor", [&t, &c] {
        t.book.clock.sleep(static_cast<uint32_t>(c.atMs));
        if (c.lost) t.eth.connected = 0;
        t.cancel->set();
      });
    }
    // What the event means depends on when it is found. During a command it stops the apply even
    // if the medium is still there. Before the first command it counts only together with a lost
    // medium; otherwise it is consumed and the apply runs to its end.
    EXPECT_EQ(t.config.apply(t.eth, fixed("10.0.0.5", "255.255.255.0", "10.0.0.1")), c.result);
    if (monitor) {
      // The thread holds references to the notebook and the case, so it has to be finished before
      // this round of the loop ends.
      EXPECT_TRUE(monitor->join(1000));
    }
    EXPECT_EQ(t.status.log, c.log);
    EXPECT_EQ(t.commands(), c.commands);
    if (!c.shown.empty()) {
      EXPECT_EQ(t.shown(kEthGuid), c.shown);
    }
    EXPECT_EQ(t.eth.tcpipInProgress.load(), c.atMs < 0 && c.lost ? 0u : 1u);
  }
}

// The names hold what a shell or a command line parser would act on: quotes, pipes, redirection,
// variables, leading and double spaces, a backslash before a quote, a leading dash. Text outside
// ASCII and a name of 255 characters are there too. Each must arrive unchanged as one element of
// the argument vector.
TEST(TcpipApply, HostileConnectionNamesReachTheCommandAsOneArgument) {
  const std::string names[] = {
      "Say \"hi\" & bye",      "A | B > out.txt",   "semi; shutdown -s", "100% ^caret^ %PATH%",
      "  two  spaces  ",       "무선 네트워크 연결", "$(reboot) `id`",    "C:\\temp\\ \\\"",
      std::string(255, 'n'),   "'single' \"",       "-name=x /release",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The name is written as a TOML string first, so that the scenario's parser gives back exactly
    // these characters and the connection really bears the name under test.
    Tcpip t(tcpipScenario("cable = \"lan\"\nconnection = " + tomlText(name)));
    EXPECT_EQ(t.config.apply(t.eth, fixed("10.0.0.5", "255.255.255.0", "10.0.0.1")), kTcpipDone);
    EXPECT_EQ(t.shown(kEthGuid), "10.0.0.5 255.255.255.0 10.0.0.1");
    // This is what the simulated netsh reports when the name it receives matches no connection, so
    // a name that was split or altered on the way would show up here.
    EXPECT_FALSE(t.book.traced("no interface named"));
    EXPECT_EQ(t.commands().size(), 4u);  // address and DNS, each started and ended
  }
}

// Resetting sends the address command alone and leaves the DNS servers as they are. The two
// failures differ for the user: without a connection key text 18 is shown, while a key without a
// name gives false and no text.
TEST(TcpipConfigOps, ResetToDhcpFreesAnotherAdaptersAddress) {
  struct Case {
    const char* what;
    std::string device;
    bool deleteName;
    bool result;
    Log log;
    std::vector<std::string> commands;
  } cases[] = {
      {"a fixed adapter goes to DHCP", "\\DEVICE\\" + kEthGuid, false, true, {}, {kEthAddressDhcp}},
      {"no connection key: device error", "\\DEVICE\\{99999999-0000-0000-0000-000000000009}", false, false, {"18"}, {}},
      {"no connection name: quietly nothing", "\\DEVICE\\" + kEthGuid, true, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tcpip t(tcpipScenario(kEthFixed));
    if (c.deleteName) {
      platform::HKEY key = 0;
      ASSERT_EQ(t.book.registry->openKey(platform::HKEY_LOCAL_MACHINE, connectionKey(kEthGuid), platform::KEY_ALL_ACCESS, &key),
                platform::ERROR_SUCCESS);
      t.book.registry->deleteValue(key, "Name");
      t.book.registry->closeKey(key);
    }
    t.eth.deviceName = c.device;
    uint32_t runningMeanwhile = 0;
    auto watcher = platform::Thread::start(t.book.clock, "watcher", [&] {
      // 600 ms is half of the 1200 ms that the command takes, so the sample is taken while it
      // runs. In the failing cases no command starts, and the same sample reads 0.
      t.book.clock.sleep(600);
      runningMeanwhile = t.eth.commandRunning;
    });
    EXPECT_EQ(t.config.resetToDhcp(t.eth), c.result);
    // The failing cases return without using any virtual time, so the clock has to be moved on for
    // the watcher to wake. Its sample may be read once it has been joined.
    t.book.run(1000);
    EXPECT_TRUE(watcher->join(1000));
    EXPECT_EQ(runningMeanwhile, c.result ? 1u : 0u);
    EXPECT_EQ(t.eth.commandRunning.load(), 0u);
    EXPECT_EQ(t.status.log, c.log);
    EXPECT_EQ(runLines(t), c.commands);
  }
}

TEST(TcpipConfigOps, RenewDhcpReleasesAgainAfterAFailedRelease) {
  // The adapter is on DHCP without a lease: the release fails, 3 s later it is tried
  // once more, and the renewal goes unanswered.
  Tcpip t(tcpipScenario("cable = \"quiet\""));
  const uint64_t before = t.book.clock.monotonicMs();
  EXPECT_FALSE(t.config.renewDhcp(t.eth, true));
  // The repeated release adds no second 38. Text 40 is missing as well: a failed renewal is told
  // by the return value, and the lease failure text appears in the log when the renewal runs as
  // part of apply().
  EXPECT_EQ(t.status.log, (Log{"38", "39"}));
  EXPECT_GE(t.book.clock.monotonicMs() - before, 3000u);

  Tcpip leased(tcpipScenario());
  EXPECT_TRUE(leased.config.renewDhcp(leased.eth, true));
  EXPECT_FALSE(leased.config.renewDhcp(leased.eth, false));  // released, and false without renewal
  EXPECT_EQ(leased.shown(kEthGuid), "0.0.0.0 0.0.0.0 0.0.0.0");

  Tcpip unknown(tcpipScenario());
  unknown.eth.deviceName = "\\DEVICE\\{99999999-0000-0000-0000-000000000009}";
  // An unknown adapter gives false and no text at all, whereas resetToDhcp() reports the same
  // device name with text 18.
  EXPECT_FALSE(unknown.config.renewDhcp(unknown.eth, true));
  EXPECT_TRUE(unknown.status.log.empty());
}

TEST(DefaultPrinterTest, ListsLocalPrintersAndConnectionsInTheSpoolersOrder) {
  Tcpip t(tcpipScenario(), 0);
  const DefaultPrinter printers(DefaultPrinter::Ports{t.book.nb().spooler(), t.book.trace});
  EXPECT_EQ(printers.list(), (std::vector<std::string>{"Office Laser", "\\\\print\\Floor 2"}));
}

// The spooler decides whether a name is known. A refusal is traced and the old default stays, so a
// profile naming a removed printer does no more than that. Backslashes are doubled in the traced
// names, which is why \\print\Floor 2 looks longer in the expected lines than in the name itself.
TEST(DefaultPrinterTest, MakesANamedPrinterDefaultAndLeavesItOtherwise) {
  struct Case {
    const char* what;
    std::string name;
    std::string defaultAfter;
    std::vector<std::string> lines;  ///< the program's and the spooler's printer lines
  } cases[] = {
      {"a printer the spooler has", "\\\\print\\Floor 2", "\\\\print\\Floor 2",
       {"printer: default \\\\\\\\print\\\\Floor 2", "printer: default \"\\\\\\\\print\\\\Floor 2\""}},
      {"a printer removed since the profile was saved", "Gone Printer", "Office Laser",
       {"printer: no printer named \"Gone Printer\"", "printer: default \"Gone Printer\" refused by the spooler"}},
      {"no printer: no spooler call at all", "", "Office Laser", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tcpip t(tcpipScenario(), 0);
    const DefaultPrinter printers(DefaultPrinter::Ports{t.book.nb().spooler(), t.book.trace});
    printers.makeDefault(c.name);
    EXPECT_EQ(t.book.nb().spooler().defaultPrinter(), c.defaultAfter);
    EXPECT_EQ(t.book.trace.channel("printer"), c.lines);
  }
}

}  // namespace
}  // namespace qrv::netconfig
