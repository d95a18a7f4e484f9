// Device priority: moving an adapter first under the write lock, the link speed policy,
// the "Highest Priority" action and the priority line, on a small simulated notebook.

#include "netconfig/device_priority.h"
#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

using testing::adapter;
using testing::Discovery;

/// Records what the page was told.
class RecordingPage final : public PriorityPage {
 public:
  void setPriorityLine(std::string_view text, Colour colour) override {
    line = std::string(text);
    this->colour = colour;
  }
  void setHighestButton(bool shown, bool enabled) override {
    buttonShown = shown;
    buttonEnabled = enabled;
  }
  void enableDeviceBox(bool enabled) override { boxChanges.push_back(enabled); }
  void refreshDisplay() override { ++displayRefreshes; }

  std::string line;
  Colour colour = Colour::purple;
  bool buttonShown = false;
  bool buttonEnabled = false;
  std::vector<bool> boxChanges;
  int displayRefreshes = 0;
};

/// Three adapters (two wired, one wireless) in the order c, b, a of the bindings, a
/// discovered table and the engine's device priority over it.
struct Priority {
  explicit Priority(const std::string& extra = "")
      : d(adapter("a", 1, "NIC A", "wired", "pnp_id = 'PCI&VEN_1&A'") +
          adapter("b", 2, "NIC B", "wired", "pnp_id = 'PCI&VEN_1&B'") +
          adapter("w", 3, "WLAN", "wireless", "pnp_id = 'PCI&VEN_2&W'\nbands = [\"b\", \"g\"]") +
          "[binding]\norder = [\"w\", \"b\", \"a\"]\n" + extra),
        dp(DevicePriority::Ports{d.book.nb().bindingOrder(), d.table, d.book.trace, [this] { return policy; },
                                 [this] { return shown; }, [](int n) { return "text " + std::to_string(n); },
                                 &known}) {
    d.table.discover();
    EXPECT_EQ(d.table.count(), 3u);
    dp.attachPage(&page);
  }
  AdapterEntry& a() { return d.table.at(0); }
  AdapterEntry& b() { return d.table.at(1); }
  AdapterEntry& w() { return d.table.at(2); }
  /// The system's order now, as the first adapter each path belongs to.
  std::vector<int> order() {
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) {
      if (dp.query(d.table.at(static_cast<size_t>(i))) == 1) out.push_back(i);
    }
    return out;
  }

  Discovery d;
  uint32_t policy = 0;
  AdapterEntry* shown = nullptr;
  std::atomic<bool> known{true};
  RecordingPage page;
  DevicePriority dp;
};

TEST(DevicePriority, MakeFirstMovesThePathToTheTopAndTracesTheOrder) {
  Priority p;
  EXPECT_EQ(p.d.table.primary(), &p.w());
  EXPECT_TRUE(p.dp.makeFirst(p.a()));
  EXPECT_EQ(p.order(), std::vector<int>{0});
  EXPECT_TRUE(p.d.book.traced("priority: before: ms_tcpip->PCI&VEN_2&W, ms_tcpip->PCI&VEN_1&B, ms_tcpip->PCI&VEN_1&A"));
  EXPECT_TRUE(p.d.book.traced("priority: after: ms_tcpip->PCI&VEN_1&A, ms_tcpip->PCI&VEN_2&W, ms_tcpip->PCI&VEN_1&B"));
  EXPECT_TRUE(p.d.book.traced("sim: binding order: a, w, b"));

  // Already first: nothing moves, the order is still applied and the answer is yes.
  EXPECT_TRUE(p.dp.makeFirst(p.a()));
  EXPECT_EQ(p.order(), std::vector<int>{0});
}

TEST(DevicePriority, MakeFirstFailsWithoutAPathOfTheAdapter) {
  Priority p;
  p.a().pnpInstanceId = "PCI\\NOT_BOUND";
  EXPECT_FALSE(p.dp.makeFirst(p.a()));
  p.a().pnpInstanceId = "";
  EXPECT_FALSE(p.dp.makeFirst(p.a()));
  EXPECT_EQ(p.d.table.primary(), &p.w());
  EXPECT_EQ(p.dp.query(p.w()), 1);
}

TEST(DevicePriority, WriteLockOfAnotherClientIsWaitedForFiveMillisecondsOnly) {
  Priority p("lock_holder = \"Other Tool\"\nlock_release_ms = 1000\n");
  const uint64_t before = p.d.book.clock.monotonicMs();
  EXPECT_FALSE(p.dp.makeFirst(p.a()));
  EXPECT_EQ(p.d.book.clock.monotonicMs() - before, kPriorityLockTimeoutMs);
  EXPECT_TRUE(p.d.book.traced("priority: write lock not granted (held by \"Other Tool\")"));
  EXPECT_EQ(p.dp.query(p.w()), 1);

  // Once the other client lets go, the same call succeeds.
  p.d.book.run(1000);
  EXPECT_TRUE(p.dp.makeFirst(p.a()));
  EXPECT_EQ(p.dp.query(p.a()), 1);
}

TEST(DevicePriority, BringToFrontRemembersTheAdapterAndRefreshesThePage) {
  Priority p;
  p.shown = &p.b();
  p.dp.bringToFront(p.b());
  EXPECT_EQ(p.d.table.primary(), &p.b());
  EXPECT_EQ(p.dp.query(p.b()), 1);
  EXPECT_EQ(p.page.boxChanges, (std::vector<bool>{false, true}));
  EXPECT_EQ(p.page.line, "text 60");
  EXPECT_EQ(p.page.displayRefreshes, 1);  // the shown adapter is wired

  // Known to be first: nothing at all happens.
  p.dp.bringToFront(p.b());
  EXPECT_EQ(p.page.boxChanges.size(), 2u);

  // A refused move leaves the remembered adapter and the line as they were.
  p.page.line = "kept";
  p.a().pnpInstanceId = "PCI\\NOT_BOUND";
  p.dp.bringToFront(p.a());
  EXPECT_EQ(p.d.table.primary(), &p.b());
  EXPECT_EQ(p.page.line, "kept");
  EXPECT_EQ(p.page.boxChanges, (std::vector<bool>{false, true, false, true}));
}

TEST(DevicePriority, LinkSpeedPolicyPicksTheFastestFirstListedAdapter) {
  struct Case {
    const char* what;
    uint32_t a, b, w;  // link speeds in 10 kbit/s
    bool wConnected, wBuilds;
    bool moves;        // whether the order is changed at all
    int first;         // index of the adapter first afterwards (w is first before)
  };
  const Case cases[] = {
      {"two wired at 100 Mbit/s beat wireless at 54: the first listed wins", 10000, 10000, 5400, true, false, true, 0},
      {"the fastest wins wherever it is listed", 1000, 10000, 5400, true, false, true, 1},
      {"a connected wireless adapter counts", 1000, 0, 5400, true, false, false, 2},
      {"a disconnected wireless adapter that joins counts", 0, 0, 5400, false, false, false, 2},
      {"the ad hoc builder while not connected is left out", 0, 1000, 5400, false, true, true, 1},
      {"left out with nothing else above 0: nothing moves", 0, 0, 5400, false, true, false, 2},
      {"no speed above 0: nothing moves", 0, 0, 0, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Priority p;
    p.a().linkSpeed = c.a;
    p.b().linkSpeed = c.b;
    p.w().linkSpeed = c.w;
    p.w().connected = c.wConnected ? 1 : 0;
    p.w().constructAdhoc = c.wBuilds ? 1 : 0;
    p.dp.applyLinkSpeedPolicy();
    EXPECT_EQ(p.order(), std::vector<int>{c.first});
    EXPECT_EQ(p.d.book.traced("priority: before"), c.moves);
  }
}

TEST(DevicePriority, PriorityLineByResultAndPolicy) {
  using Colour = PriorityPage::Colour;
  struct Case {
    const char* what;
    uint32_t policy;
    int shown;       // index of the shown adapter
    bool applying;
    bool unbound;    // the shown adapter's identifier is in no path and no known adapter is first
    std::string line;
    Colour colour;
    bool buttonShown, buttonEnabled, known;
  };
  const Case cases[] = {
      {"applying", 0, 2, true, false, "text 65", Colour::purple, false, false, true},
      {"first, no policy", 0, 2, false, false, "text 60", Colour::green, false, true, true},
      {"first, last applied", 1, 2, false, false, "text 60", Colour::green, false, true, true},
      {"first, by link speed", 2, 2, false, false, "text 63", Colour::green, false, true, true},
      {"other first: the button offers the move", 0, 0, false, false, "text 61", Colour::blue, true, true, true},
      {"other first, by link speed: no button", 2, 0, false, false, "text 64", Colour::blue, false, true, true},
      {"order unreadable", 0, 0, false, true, "text 59", Colour::red, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Priority p;
    p.policy = c.policy;
    p.shown = &p.d.table.at(static_cast<size_t>(c.shown));
    p.shown->applying = c.applying ? 1 : 0;
    if (c.unbound) {
      for (size_t i = 0; i < 3; ++i) p.d.table.at(i).pnpInstanceId = "";
    }
    p.dp.refreshStatus();
    EXPECT_EQ(p.page.line, c.line);
    EXPECT_EQ(p.page.colour, c.colour);
    EXPECT_EQ(p.page.buttonShown, c.buttonShown);
    EXPECT_EQ(p.page.buttonEnabled, c.buttonEnabled);
    EXPECT_EQ(p.known.load(), c.known);
  }
}

TEST(DevicePriority, WithoutAPageTheLineIsTracedAndARefreshRemembersTheFirst) {
  Priority p;
  p.dp.attachPage(nullptr);
  p.d.table.setPrimary(nullptr);
  p.shown = &p.w();
  p.dp.refreshStatus();
  EXPECT_EQ(p.d.table.primary(), &p.w());
  EXPECT_TRUE(p.d.book.traced("priority: line for adapter 2: \"text 60\" green, button hidden (no page attached)"));
  EXPECT_EQ(p.page.line, "");
}

}  // namespace
}  // namespace qrv::netconfig
