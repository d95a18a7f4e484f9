// The notices on a real display with a real tray: scripts/test.sh starts Xvfb and a small
// window manager with a notification area beside it. The tray icon is embedded in that
// area and its balloon appears beside it; a popup slides out from behind the real
// taskbar. The checks read the X server's own picture of the screen (the root window
// grabbed), which is also kept in the build tree's screenshots folder for a person to
// look at. Skipped without a display; without a tray too, unless QRV_TRAY_EXPECTED says
// the test command provided one. The popup's slide runs on virtual time; the waits are
// for the window manager's answers, each bounded, never a fixed sleep.

#include "notice_fixture.h"

#include "framework/qt_desktop.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace qrv::ui::testing {
namespace {

using framework::Rect;

constexpr int kWaitMs = 10000;

class NoticeGuiTest : public NoticeTest {
 protected:
  NoticeGuiTest() : NoticeTest(true) {}
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
      if (std::getenv("QRV_TRAY_EXPECTED") != nullptr) FAIL() << "the test command's window manager has no tray";
      GTEST_SKIP() << "no tray on this display";
    }
    // The popup follows the real screen and taskbar.
    framework::QtDesktop real;
    desktop_.screen = real.screenRect();
    const Rect bar = real.taskbarRect();
    desktop_.taskbar = bar.width() > 0 ? std::optional<Rect>(bar) : std::nullopt;
    NoticeTest::SetUp();
    ASSERT_TRUE(app_->notifyArea().visibleInTray());
  }

  /// The X server's picture of the whole screen (the root window with everything on it).
  static QImage grab() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  }
  /// The same, kept as `name`.png for a look.
  QImage screen(const char* name) {
    const QImage shot = grab();
    QDir().mkpath(QRV_SHOT_DIR);
    shot.save(QString(QRV_SHOT_DIR) + "/" + name + ".png");
    return shot;
  }

  /// Pixels of `shot` inside `r` that are close to `colour`.
  static int pixelsNear(const QImage& shot, const Rect& r, QColor colour, int tolerance) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(shot.height(), r.bottom); ++y) {
      for (int x = std::max(0, r.left); x < std::min(shot.width(), r.right); ++x) {
        const QColor c(shot.pixel(x, y));
        n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) <=
                     tolerance
                 ? 1
                 : 0;
      }
    }
    return n;
  }

  static QWidget* balloon() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && std::string(w->metaObject()->className()) == "QBalloonTip") return w;
    }
    return nullptr;
  }
};

TEST_F(NoticeGuiTest, TheIconSitsInTheRealTrayAndItsBalloonShowsTheNotice) {
  // Embedded means: the tray reports a place for the icon, and the X server's picture
  // shows the program logo's blue there.
  Rect icon;
  auto logoPixels = [&](const QImage& shot) { return pixelsNear(shot, icon, QColor(30, 100, 190), 120); };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        icon = app_->notifyArea().trayGeometry(tray_->record().window, kTrayId);
        return icon.width() > 0 && icon.height() > 0 && logoPixels(grab()) > 3;
      },
      kWaitMs))
      << "the tray never showed the icon; last place " << icon.left << "," << icon.top << " " << icon.width() << "x"
      << icon.height();
  const Rect screenRect = desktop_.screen;
  EXPECT_GE(icon.left, screenRect.left);
  EXPECT_LE(icon.right, screenRect.right);
  EXPECT_GE(icon.top, screenRect.top);
  EXPECT_LE(icon.bottom, screenRect.bottom);

  style(1);
  tray_->ShowNotice(NoticeKind::Warning, "Wireless Network is Unavailable", std::string_view("Acme Wireless LAN Mini-PCI Adapter"));
  QWidget* tip = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = balloon()) != nullptr; }, kWaitMs)) << "no balloon";
  ASSERT_TRUE(QTest::qWaitFor([&] { return tip->windowHandle() && tip->windowHandle()->isExposed(); }, kWaitMs));
  QString texts;
  for (QLabel* label : tip->findChildren<QLabel*>()) texts += label->text() + "|";
  EXPECT_TRUE(texts.contains("Quorvane")) << texts.toStdString();
  EXPECT_TRUE(texts.contains("Wireless Network is Unavailable")) << texts.toStdString();
  EXPECT_TRUE(texts.contains("[Acme Wireless ...]")) << texts.toStdString();

  // The X server's picture: the program logo's blue in the tray, the balloon beside it.
  QCoreApplication::processEvents();
  const QImage shot = screen("notice-balloon");
  EXPECT_GT(logoPixels(shot), 3) << "the logo left the tray";
  const QRect g = tip->frameGeometry();
  const Rect tipRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  EXPECT_GT(pixelsNear(shot, tipRect, QColor(0, 0, 0), 60), 50) << "no text in the balloon";
  tip->close();
}

TEST_F(NoticeGuiTest, APopupSlidesOutFromBehindTheRealTaskbar) {
  style(0);
  tray_->ShowNotice(NoticeKind::Done, "Apply the profile\n\"Office\"\nis completed!",
                    std::string_view("Acme Wireless LAN Mini-PCI Adapter"));
  PopupWindow* p = popup();
  ASSERT_NE(p, nullptr);
  const int steps = p->record().steps;
  ticks(steps / 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p->widget()->windowHandle() && p->widget()->windowHandle()->isExposed(); },
                              kWaitMs));
  QCoreApplication::processEvents();
  const Rect at = p->rect();
  const QImage shot = screen("notice-popup-mid-slide");
  // Half way out: the part above the taskbar shows the picture's title strip and body.
  const Rect visible{at.left, at.top, at.right, std::min(at.bottom, desktop_.taskbar ? desktop_.taskbar->top : at.bottom)};
  ASSERT_GT(visible.height(), 20);
  EXPECT_GT(pixelsNear(shot, Rect{visible.left, visible.top, visible.right, visible.top + 22}, QColor(140, 142, 143), 60),
            1000)
      << "no title strip where the popup is";
  ticks(steps);  // out and resting
  QCoreApplication::processEvents();
  screen("notice-popup-out");
}

}  // namespace
}  // namespace qrv::ui::testing
