// The Wireless Inspector on a real display (scripts/test.sh starts Xvfb and exports
// DISPLAY), in English and Korean: a survey of several networks of several makers, one
// of them joined, pictured into the build tree's screenshots folder for a person to look
// at, and checked for what the picture must hold. Skipped without a display; time is
// virtual.

#include "scan_dialog_fixture.h"
#include "picture_colours.h"

#include "ui/colour_scheme.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <map>

namespace qrv::ui::testing {
namespace {

/// Networks of eight makers on the three bands, open and private, strong and weak, one
/// ad hoc cell, and one that leaves before the picture.
constexpr const char* kSurvey = R"(
[[networks]]
ssid = "Harbour Cafe"
bssid = "00:40:96:3A:11:02"
channel = 6
rssi = -42
segment = "lan"

[[networks]]
ssid = "office-corp"
bssid = "00:0C:41:7E:20:11"
channel = 1
encryption = "wep"
wep_key = "0102030405"
rssi = -57

[[networks]]
ssid = "office-corp"
bssid = "00:A0:C9:52:08:A4"
channel = 11
band = "b"
encryption = "wep"
wep_key = "0102030405"
rssi = -74
beacon = 200

[[networks]]
ssid = "lab-5GHz"
bssid = "00:90:4C:01:77:5E"
channel = 36
band = "a"
rssi = -66

[[networks]]
ssid = "library-guest"
bssid = "00:09:5B:C4:2F:90"
channel = 9
auth = "wpa-psk"
encryption = "tkip"
rssi = -81

[[networks]]
ssid = "meeting-room"
bssid = "00:60:B3:44:10:0A"
channel = 3
rssi = -88

[[networks]]
ssid = "printer-setup"
bssid = "02:1A:2B:3C:4D:5E"
mode = "adhoc"
channel = 11
band = "b"
rssi = -63

[[networks]]
ssid = "train-wifi"
bssid = "00:02:2D:90:AB:CD"
channel = 6
rssi = -77

[[segments]]
name = "lan"
gateway = "10.0.0.1"

[[timeline]]
at_ms = 1500
action = "network_vanish"
network = "train-wifi"

[services]
wzcsvc = "stopped"
)";

class InspectorGuiTest : public InspectorTest, public ::testing::WithParamInterface<common::Language> {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  }
};

TEST_P(InspectorGuiTest, ASurveyOfSeveralNetworksAndMakers) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  const bool korean = GetParam() == common::Language::Korean;
  start(scenario("", kSurvey), GetParam());
  scheme_.select(korean ? 4 : 0);
  WirelessInspector& w = open();
  app_->runFor(1000);
  // Join the strongest network, then let the driver rescan so the vanished one shows.
  list().clickHeading(7);  // by signal: weakest first
  list().clickHeading(7);  // strongest first
  ASSERT_EQ(list().cellText(0, 4), "Harbour Cafe");
  list().setSelection(0);
  w.controlAs<framework::PushButton>(WirelessInspector::kConnect)->click();
  app_->runFor(9000);
  list().setSelection(-1);
  app_->runFor(700);  // the value lines have settled

  EXPECT_EQ(list().rowCount(), 8);
  EXPECT_EQ(line(WirelessInspector::kMediaLine), korean ? "(연결됨)" : "(Connected)");
  EXPECT_EQ(line(WirelessInspector::kSsidLine), "Harbour Cafe");
  EXPECT_EQ(line(WirelessInspector::kSpeedLine), "54.0 Mbps");
  EXPECT_EQ(list().cellImage(list().rowCount() - 1, 0), kImageNotSeen);  // train-wifi, weakest

  const QImage shot = w.snapshot();
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(QRV_SHOT_DIR);
  EXPECT_TRUE(shot.save(QString(QRV_SHOT_DIR) + (korean ? "/networks_in_range_ko.png" : "/networks_in_range_en.png")));

  std::map<std::string, int> colours = colourCounts(shot);
  // Not empty or uniform: the framed background, the list's pictures (the magenta
  // seen-dots) and text all leave their colours.
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(colours["230,0,170"], 7 * 20);  // seven filled dots
  EXPECT_LT(colours["0,0,0"], shot.width() * shot.height() / 4);
}

INSTANTIATE_TEST_SUITE_P(Languages, InspectorGuiTest,
                         ::testing::Values(common::Language::English, common::Language::Korean),
                         [](const ::testing::TestParamInfo<common::Language>& param) {
                           return std::string(param.param == common::Language::Korean ? "Korean" : "English");
                         });

}  // namespace
}  // namespace qrv::ui::testing
