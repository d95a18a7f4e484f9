// The notices of a running program: the whole start-up on the simulated notebook of the
// popup-notice scenario, on virtual time. The engine's join, apply and loss reach the tray
// as notices of their kinds with the adapter's name, shown as popups, balloons or not at
// all as the stored DisablePopup says.

#include "tests/app/startup_fixture.h"

#include <fstream>
#include <sstream>

namespace qrv::app::testing {
namespace {

std::string scenarioWith(int disablePopup) {
  std::ifstream in(std::string(QRV_SCENARIO_DIR) + "/popup_notices.toml");
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string option = "disable_popup = 0";
  const size_t at = text.find(option);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, option.size(), "disable_popup = " + std::to_string(disablePopup));
  return text;
}

/// The lines from `from` on that contain `what`, each ended by a line break.
std::string linesWith(const std::vector<std::string>& lines, size_t from, const std::string& what) {
  std::string out;
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].find(what) != std::string::npos) out += lines[i] + "\n";
  }
  return out;
}

TEST_F(StartupTest, TheEnginesNoticesComeAsTheStoredStyleSays) {
  const std::string joinPopup =
      "popup: open kind=0 \"Wireless connected to\\n\\noffice\" detail=\"Built-in Wireless Network Connection\" at "
      "1024,648 left steps=117";
  const std::string appliedPopup = "popup: open kind=1 \"Apply the profile\\n\"Office\"\\nis completed!\"";
  const std::string lossPopup = "popup: open kind=2 \"Wireless Network is\\nUnavailable\"";
  const std::string joinBalloon =
      "text=\"[Built-in Wireless ...]\\nWireless connected to\\n(office)\" timeout=10000 icon=1";
  const std::string appliedBalloon =
      "text=\"[Built-in Wireless ...]\\nApply the profile \"Office\" is completed!\" timeout=10000 icon=1";
  const std::string lossBalloon = "text=\"[Built-in Wireless ...]\\nWireless Network is Unavailable\" timeout=10000 icon=3";
  struct Case {
    int disablePopup;
    std::vector<std::string> popups;
    std::vector<std::string> balloons;
  };
  const Case cases[] = {
      {0, {joinPopup, appliedPopup, lossPopup}, {}},
      {1, {}, {joinBalloon, appliedBalloon, lossBalloon}},
      {2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("DisablePopup " + std::to_string(c.disablePopup));
    restart();
    const size_t before = trace_.lines().size();  // the trace runs on across the cases
    ASSERT_EQ(start(scenarioWith(c.disablePopup)), StartResult::running);
    runFor(16000);  // joined, applied, lost; the last popup is gone
    const std::vector<std::string> all = trace_.lines();
    const std::string popups = linesWith(all, before, "popup: ");
    const std::string balloons = linesWith(all, before, "tray: balloon");
    for (const std::string& p : c.popups) EXPECT_NE(popups.find(p), std::string::npos) << p << "\n" << popups;
    for (const std::string& b : c.balloons) EXPECT_NE(balloons.find(b), std::string::npos) << b << "\n" << balloons;
    if (c.popups.empty()) {
      EXPECT_EQ(popups, "");
    }
    if (c.balloons.empty()) {
      EXPECT_EQ(balloons, "");
    }
    const std::string notices = linesWith(all, before, "notice: ");
    EXPECT_NE(notices.find("done requested for adapter 0: \"Apply the profile"), std::string::npos) << notices;
  }
}

}  // namespace
}  // namespace qrv::app::testing
