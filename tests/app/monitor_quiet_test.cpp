// The monitor while nothing changes: it keeps polling, but the user-interface thread is
// handed no tray update; and the tray it left alone still follows the adapters when they
// go and come back.

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"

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

}  // namespace
}  // namespace qrv::app::testing
