// The main page on the display scripts/test.sh provides (Xvfb): the whole program in
// English and Korean, a wireless and a wired adapter connected and not, in three colour
// schemes. Each picture is saved in the build tree's screenshots folder for a person to
// look at, and checked against the page's own state: the scheme's background where no
// control is, a drawn banner, the link icon, the gauge exactly while a wireless network
// is joined, and never an empty or black picture. Skipped without a display; time is
// virtual.

#include "startup_fixture.h"

#include "framework/combo_box.h"
#include "ui/adapter_status_view.h"
#include "ui/colour_scheme.h"
#include "ui/qrv3_view.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <set>

namespace qrv::app::testing {
namespace {

using namespace ui::page_id;

struct Shot {
  const char* name;
  int locale;
  bool wired;
  bool connected;
  int scheme;
};

QColor qcolour(framework::Rgb c) { return QColor(c.r, c.g, c.b); }

/// How many pixels of `area` differ from `colour`.
int pixelsOtherThan(const QImage& shot, const framework::Rect& area, QColor colour) {
  int n = 0;
  for (int y = area.top; y < area.bottom && y < shot.height(); ++y) {
    for (int x = area.left; x < area.right && x < shot.width(); ++x) {
      if (shot.pixelColor(x, y) != colour) ++n;
    }
  }
  return n;
}

class MainPageGuiTest : public StartupTest {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    StartupTest::SetUpTestSuite();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  }
};

TEST_F(MainPageGuiTest, EachPagePictureShowsWhatThePageHolds) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  const Shot shots[] = {
      {"main_en_wireless_connected_scheme0", 1033, false, true, 0},
      {"main_en_wireless_disconnected_scheme3", 1033, false, false, 3},
      {"main_en_wired_connected_scheme7", 1033, true, true, 7},
      {"main_en_wired_disconnected_scheme0", 1033, true, false, 0},
      {"main_ko_wireless_connected_scheme3", 1042, false, true, 3},
      {"main_ko_wireless_disconnected_scheme7", 1042, false, false, 7},
      {"main_ko_wired_connected_scheme0", 1042, true, true, 0},
      {"main_ko_wired_disconnected_scheme3", 1042, true, false, 3},
  };
  QDir().mkpath(QRV_SHOT_DIR);
  bool first = true;
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.name);
    if (!first) restart();
    first = false;
    ASSERT_EQ(start(pageNotebook({.locale = s.locale, .connected = s.connected, .rssi = -55,
                                      .options = "scheme = " + std::to_string(s.scheme)})), StartResult::running);
    runFor(15000);  // the start-up's apply has ended
    ui::CQRV3View& view = *program_->view();
    if (s.wired) {
      view.controlAs<framework::ComboBox>(kDeviceCombo)->choose(1);
      runFor(1000);  // the fader and the slides are over
    }
    ASSERT_EQ(view.scheme().index(), s.scheme);
    const bool wirelessUp = !s.wired && s.connected;
    const std::string connection = view.controlState(kConnectionValue);
    const std::string expected = s.connected ? program_->catalogue()->text(75) : program_->catalogue()->text(76);
    EXPECT_NE(connection.find("\"" + expected + "\""), std::string::npos) << connection;
    EXPECT_EQ(view.controlState(kWirelessGroup).find(" hidden") == std::string::npos, wirelessUp);

    const QImage shot = view.snapshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString(QRV_SHOT_DIR) + "/" + s.name + ".png"));
    ASSERT_EQ(shot.width(), view.rect().width());

    // Not empty, not black.
    std::set<QRgb> colours;
    int black = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
        colours.insert(p);
        if (p == 0) ++black;
      }
    }
    EXPECT_GT(colours.size(), 100u);
    EXPECT_LT(black, shot.width() * shot.height() / 20);

    const QColor background = qcolour(ui::ColourScheme::colours(s.scheme).background);
    // The left margin is the scheme's background; the banner is drawn over the top.
    EXPECT_EQ(pixelsOtherThan(shot, framework::Rect{0, 60, 4, 200}, background), 0);
    EXPECT_GT(pixelsOtherThan(shot, framework::Rect{0, 0, 400, 50}, background), 400 * 50 / 2);
    // The link icon is always drawn; the gauge only while a wireless network is joined.
    const framework::Rect link = view.control(kLinkIcon)->rect();
    EXPECT_GT(pixelsOtherThan(shot, framework::Rect{link.left, link.top, link.left + 20, link.top + 17}, background), 20);
    const framework::Rect g = view.control(kGauge)->rect();
    const int gaugeInk = pixelsOtherThan(shot, g, background);
    if (wirelessUp) {
      EXPECT_GT(gaugeInk, g.width() * g.height() / 2) << "the gauge's frame and fill";
      EXPECT_EQ(view.surface().gaugeFill(), ui::AdapterStatusView::gaugeFill(program_->adapters().at(0).rssi));
    } else {
      EXPECT_EQ(gaugeInk, 0) << "no gauge without a wireless network";
    }
  }
}

}  // namespace
}  // namespace qrv::app::testing
