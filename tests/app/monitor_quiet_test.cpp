// The monitor while nothing changes: it keeps polling, but the user-interface thread is
// handed no tray update; and the tray it left alone still follows the adapters when they
// go and come back. A drifting signal wakes the user-interface thread only when the gauge
// or the tray picture it shows really changes.

#include "tests/app/startup_fixture.h"

#include "framework/combo_box.h"
#include "ui/adapter_status_view.h"
#include "ui/qrv3_view.h"

#include <set>

namespace qrv::app::testing {
namespace {

/// `action` on `adapter` at `ms`.
std::string at(int ms, const std::string& action, const std::string& adapter) {
  return timelineAt(ms, action, "adapter = \"" + adapter + "\"");
}

class MonitorQuietTest : public StartupTest {
 protected:
  /// Lines of the tray channel from trace line `from` on.
  std::vector<std::string> trayLinesFrom(size_t from) const {
    std::vector<std::string> out;
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].find(" tray: ") != std::string::npos) out.push_back(all[i]);
    }
    return out;
  }
};

TEST_F(MonitorQuietTest, TheTrayIsToldOnlyWhatChanges) {
  const std::string timeline = at(120000, "remove_adapter", "eth") + at(121000, "remove_adapter", "wlan") +
                               at(130000, "add_adapter", "eth") + at(131000, "add_adapter", "wlan");
  ASSERT_EQ(start(notebook("", "", timeline)), StartResult::running);
  runFor(20000);  // settled
  size_t from = trace_.lines().size();
  runFor(60000);
  EXPECT_TRUE(trayLinesFrom(from).empty()) << trayLinesFrom(from).front();
  EXPECT_TRUE(tracedContains("monitor.wake", "poll 40")) << "the monitor kept polling meanwhile";

  const std::string cableIn = program_->tray()->record().tip;
  EXPECT_NE(cableIn.find("Cable is plugged in"), std::string::npos) << cableIn;
  runFor(43000);  // no adapter left
  EXPECT_EQ(program_->tray()->record().tip, "Quorvane\nNo available devices on system");
  EXPECT_EQ(program_->tray()->record().icon, 128);
  runFor(20000);  // both back: the monitor's tip goes up again, though it is the one it showed last
  EXPECT_EQ(program_->tray()->record().tip, cableIn);
  EXPECT_EQ(program_->tray()->record().icon, 171);
}


/// A wireless adapter on the network "office" (its signal wandering up to `drift` dBm
/// around `rssi`, a step every 5 s) by its active profile, and a wired one on its cable; `firstInBinding` is the
/// primary adapter, which the tray follows.
std::string driftingNotebook(int rssi, int drift, const std::string& firstInBinding) {
  NetworkSpec office = officeNetwork();
  office.more += "\ndrift = " + std::to_string(drift) + "\nrssi = " + std::to_string(rssi);
  return officeLan()
      .network(office)
      .adapter(builtInWireless())
      .adapter(builtInWired("Built-in Ethernet Port", "lan"))
      .binding({firstInBinding, firstInBinding == "wlan" ? "eth" : "wlan"})
      .markers("active_profile = \"Office\"")
      .options("manual_switch = 1\nexclusive_mode = 1")
      .profile(officeProfile())
      .toml();
}

TEST_F(MonitorQuietTest, ADriftingSignalWakesTheInterfaceOnlyForWhatItShows) {
  struct Case {
    const char* name;
    int rssi;
    int drift;
    const char* primary;  // the tray's adapter
    int shownItem;        // the device combo's item: 0 the wireless adapter, 1 the wired one
    bool handsChanges;    // whether the gauge or the tray picture changes with the drift
  };
  const Case cases[] = {
      // Neither the page nor the tray shows the wireless signal.
      {"page and tray on the wired adapter", -60, 5, "eth", 1, false},
      // The tray shows it, but -59 to -51 dBm is one tray picture.
      {"tray on the wireless adapter, one tray picture", -55, 4, "wlan", 1, false},
      // The page shows it, but at -31 dBm and more the gauge is full.
      {"page on the wireless adapter, the gauge full", -24, 5, "eth", 0, false},
      // Every step of this signal changes the gauge's width.
      {"page on the wireless adapter, the gauge moving", -60, 5, "eth", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    ASSERT_EQ(start(driftingNotebook(c.rssi, c.drift, c.primary)), StartResult::running);
    ui::CQRV3View& view = *program_->view();
    netconfig::AdapterEntry& wlan = view.engine().adapters().at(0);
    ASSERT_EQ(wlan.wireless.load(), 1u);
    if (c.shownItem != 0) view.controlAs<framework::ComboBox>(ui::page_id::kDeviceCombo)->choose(c.shownItem);
    // Settled: connected, applied, the page drawn, and the list's signal column filled
    // once (it is refreshed every 13th poll).
    runFor(40000);
    ASSERT_EQ(wlan.connected.load(), 1u);
    ASSERT_EQ(view.engine().currentAdapter.load() == &wlan, c.shownItem == 0);
    ASSERT_EQ(view.engine().trayAdapter.load() == &wlan, std::string(c.primary) == "wlan");
    const uint64_t queuedBefore = app_->queuedCount();
    std::set<int> readings;
    for (int i = 0; i < 40; ++i) {
      runFor(1500);
      readings.insert(wlan.rssi.load());
    }
    const uint64_t handed = app_->queuedCount() - queuedBefore;
    ASSERT_GE(readings.size(), 3u) << "the signal drifted meanwhile";
    if (c.handsChanges) {
      EXPECT_GT(handed, 0u);
      EXPECT_EQ(view.surface().gaugeFill(), ui::AdapterStatusView::gaugeFill(wlan.rssi.load()));
    } else {
      EXPECT_EQ(handed, 0u) << readings.size() << " readings";
    }
  }
}

}  // namespace
}  // namespace qrv::app::testing
