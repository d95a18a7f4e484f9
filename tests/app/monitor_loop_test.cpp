// The monitor at work on the simulated notebook, on virtual time: the retry schedule of
// automatic switching read off the trace, the notices of networks coming and going,
// another client moving the adapter, resume, the tray tip and the shutdown.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"

#include <map>

namespace qrv::app::testing {
namespace {

/// A built-in wireless and a wired adapter, the networks "office" and "home", the
/// profiles Office (fixed address) and Home, and `extra` appended (timeline entries).
std::string monitorNotebook(const std::string& stored, const std::string& options, const std::string& extra = "",
                            bool officeInRange = true) {
  return R"([machine]
locale = 1033

[[segments]]
name = "lan"
gateway = "10.20.0.1"
dhcp_pool = "10.20.0.100"
traffic_ms = 0

[[networks]]
ssid = "office"
bssid = "00:0F:66:20:00:10"
channel = 1
segment = "lan"
in_range = )" + std::string(officeInRange ? "true" : "false") + R"(

[[networks]]
ssid = "home"
bssid = "00:0F:66:20:00:11"
channel = 6
segment = "lan"
in_range = false

[[adapters]]
id = "wlan"
guid = "{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}"
description = "Built-in Wireless LAN"
kind = "wireless"
pnp_id = 'PCI\W1'
connection = "Wireless Network Connection"
bands = ["b", "g"]

[[adapters]]
id = "eth"
guid = "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}"
description = "Built-in Ethernet Port"
kind = "wired"
pnp_id = 'PCI\E1'
connection = "Local Area Connection"

[binding]
order = ["wlan", "eth"]

[stored]
)" + stored + R"(

[stored.options]
)" + options + R"(

[[stored.profiles]]
name = "Office"
kind = "wireless"
ssid = "office"
channel = 1
order = 1

[[stored.profiles]]
name = "Home"
kind = "wireless"
ssid = "home"
channel = 6
order = 2
)" + extra;
}

class MonitorLoopTest : public StartupTest {
 protected:
  /// The waits in seconds the retry timer chose, by the repeat count they were chosen
  /// for, as the trace lines from `from` on tell them.
  std::map<uint32_t, uint32_t> armedWaits(size_t from) const {
    std::map<uint32_t, uint32_t> out;
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = from; i < all.size(); ++i) {
      const std::string& l = all[i];
      const auto at = l.find("monitor.retry: adapter 0 armed: wait ");
      const auto repeat = l.find("(repeat ");
      if (at == std::string::npos || repeat == std::string::npos) continue;
      out[static_cast<uint32_t>(std::stoul(l.substr(repeat + 8)))] =
          static_cast<uint32_t>(std::stoul(l.substr(at + 37))) / 1000;
    }
    return out;
  }
};

// The office network is out of range: the initial automatic apply and every attempt
// after it fail, and each failure lengthens the next wait (the initial apply counts as
// the first).
TEST_F(MonitorLoopTest, FailedAutomaticAttemptsFollowTheRetrySchedule) {
  struct Case {
    const char* suspendNic;
    std::map<uint32_t, uint32_t> waitsByRepeat;  // seconds
  };
  const Case cases[] = {
      {"0", {{1, 3}, {2, 5}, {3, 5}, {4, 10}, {5, 20}, {6, 45}, {7, 80}, {8, 110}, {9, 150}, {10, 110}, {11, 150},
             {12, 10}, {13, 20}}},
      {"1", {{1, 2}, {2, 3}, {3, 5}, {4, 10}, {5, 15}, {6, 20}, {7, 25}, {8, 30}, {9, 45}, {10, 30}, {11, 45},
             {12, 20}, {13, 25}, {14, 30}, {15, 45}, {16, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SuspendNIC ") + c.suspendNic);
    restart();
    const size_t from = trace_.lines().size();  // the trace runs on across the cases
    ASSERT_EQ(start(monitorNotebook("", std::string("manual_switch = 0\nexclusive_mode = 1\nsuspend_nic = ") +
                                            c.suspendNic,
                                    "", false)),
              StartResult::running);
    runFor(1200000);
    std::map<uint32_t, uint32_t> waits = armedWaits(from);
    waits.erase(waits.upper_bound(c.waitsByRepeat.rbegin()->first), waits.end());
    EXPECT_EQ(waits, c.waitsByRepeat);
  }
}

}  // namespace
}  // namespace qrv::app::testing
