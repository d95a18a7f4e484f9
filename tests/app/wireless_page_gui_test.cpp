// The editor's wireless page on a real display (scripts/test.sh starts Xvfb and exports
// DISPLAY), in English and Korean: the whole program on virtual time with an edited WEP
// profile open over a few networks, pictured into the build tree's screenshots folder
// for a person to look at, and checked for what the picture must hold. Skipped without
// a display.

#include "tests/app/startup_fixture.h"

#include "framework/combo_box.h"
#include "ui/scan_dialog.h"
#include "ui/view_messages.h"
#include "ui/wireless_page.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <set>

namespace qrv::app::testing {
namespace {

using ui::WirelessPage;

/// Office's network (two access points), three more in the air, the stored profile
/// Office, and the system's wireless service stopped.
std::string guiNotebook(const char* locale) {
  return NotebookBuilder()
      .machine(std::string("locale = ") + locale)
      .adapter(editorWireless("Trevaline 802.11a/b/g Wireless Mini-PCI Adapter", R"(["a", "b", "g"])"))
      .then(R"(

[[networks]]
ssid = "office-corp"
bssid = "00:0C:41:7E:20:11"
channel = 1
encryption = "wep"
wep_key = "0102030405"
rssi = -47

[[networks]]
ssid = "office-corp"
bssid = "00:A0:C9:52:08:A4"
channel = 11
encryption = "wep"
wep_key = "0102030405"
rssi = -74

[[networks]]
ssid = "office-corp-guest"
bssid = "00:A0:C9:52:08:A5"
channel = 6
rssi = -63

[[networks]]
ssid = "lab-5GHz"
bssid = "00:90:4C:01:77:5E"
channel = 36
band = "a"
rssi = -66

[[networks]]
ssid = "Harbour Cafe"
bssid = "00:40:96:3A:11:02"
channel = 3
band = "b"
rssi = -82

[[stored.profiles]]
name = "Office"
kind = "wireless"
ssid = "office-corp"
band = "g"
channel = 1
encryption = "wep"
key = "0102030405"

[services]
wzcsvc = "stopped"
)");
}

class WirelessPageGuiTest : public StartupTest, public ::testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  }
  /// Starts the program in the case's language and opens the editor on the stored
  /// profile Office, as the main page's Edit does; `page` is its wireless page.
  void editOffice(WirelessPage*& page) {
    ASSERT_EQ(start(guiNotebook(GetParam())), StartResult::running);
    runFor(500);
    profiles::ProfileRecord record;
    ASSERT_EQ(program_->view()->profileStore()->readForApply("Office", program_->adapters().at(0), record), 0);
    record.name = record.previousName = "Office";
    record.editMode = profiles::kEditExisting;
    program_->editProfile(record);
    runFor(500);
    page = dynamic_cast<WirelessPage*>(program_->page(ui::kWirelessPage.key));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(program_->frame()->activeView(), page);
  }
};

TEST_P(WirelessPageGuiTest, AnEditedWepProfileOverTheNetworksInRange) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  const bool korean = std::string(GetParam()) == "1042";
  WirelessPage* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(editOffice(page));
  auto* list = page->controlAs<ui::ScanListView>(WirelessPage::kList);
  ASSERT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->cellText(list->selection(), 3), "office-corp") << "the profile's network is preselected";
  EXPECT_EQ(list->cellText(list->selection(), 4), "<Office> ");
  EXPECT_EQ(page->controlAs<framework::ComboBox>(WirelessPage::kAuth)->text(), korean ? "개방 모드" : "Open");

  const QImage shot = program_->frame()->snapshot();
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(QRV_SHOT_DIR);
  EXPECT_TRUE(shot.save(QString(QRV_SHOT_DIR) + (korean ? "/wireless_page_ko.png" : "/wireless_page_en.png")));
  // Not empty or uniform: the scheme's background, the list's pictures and the text
  // all leave their colours.
  std::set<QRgb> colours;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 50u);
}

// Its picture is neither empty nor uniform, and it is kept for a person to look at.
void keepPicture(const QImage& shot, const std::string& name) {
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(QRV_SHOT_DIR);
  EXPECT_TRUE(shot.save(QString::fromStdString(std::string(QRV_SHOT_DIR) + "/" + name + ".png")));
  std::set<QRgb> colours;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 50u) << name;
}

// The editor's second page after Next, and the settings page from its menu command, each
// as the frame shows it, with what the page must hold.
TEST_P(WirelessPageGuiTest, TheTcpIpPageAfterNextAndTheSettingsPage) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  const bool korean = std::string(GetParam()) == "1042";
  const std::string language = korean ? "ko" : "en";
  WirelessPage* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(editOffice(page));
  page->controlAs<framework::PushButton>(WirelessPage::kNext)->click();
  runFor(500);
  framework::FormView* tcpip = program_->page(ui::kTcpIpPage.key);
  ASSERT_EQ(program_->frame()->activeView(), tcpip);
  EXPECT_EQ(tcpip->control(1301)->text(), "Office");
  EXPECT_TRUE(tcpip->controlAs<framework::CheckButton>(1311)->checked()) << "the profile takes its address by DHCP";
  keepPicture(program_->frame()->snapshot(), "tcpip_page_" + language);

  tcpip->pressEscape();  // Previous, then Cancel: back to the main page
  runFor(500);
  page->pressEscape();
  runFor(500);
  program_->frame()->post(framework::kWmCommand, ui::kCmdSetting, 0);
  runFor(500);
  framework::FormView* settings = program_->page(ui::kSettingsPage.key);
  ASSERT_EQ(program_->frame()->activeView(), settings);
  EXPECT_TRUE(settings->controlAs<framework::CheckButton>(1231)->checked()) << "balloon notices by default";
  keepPicture(program_->frame()->snapshot(), "settings_page_" + language);
}

INSTANTIATE_TEST_SUITE_P(Languages, WirelessPageGuiTest, ::testing::Values("1033", "1042"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(std::string(param.param) == "1042" ? "Korean" : "English");
                         });

}  // namespace
}  // namespace qrv::app::testing
