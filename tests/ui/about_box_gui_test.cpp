// The About box with the real effect library on the display scripts/test.sh provides
// (Xvfb): the tunnel draws inside it (read back from the X server, since the effect is a
// window the toolkit does not know), in both languages, and ten openings and closings in
// a row leave no effect thread, no window and no mapping of the library behind. The
// effect runs on real time: the test waits for what it checks, with a bound.

#include "ui/about_box.h"

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "tests/framework/framework_fixture.h"
#include "tests/ui/program_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>

namespace qrv::ui {
namespace {

class NoDisplayAdapter final : public platform::DisplayDevices {
 public:
  bool enumDisplayDevices(uint32_t, platform::DisplayDevice&) override { return false; }
};

// The picture of `window` as the X server shows it, its children included.
QImage grabWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  QImage out;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window, &a) != 0) {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, a.width, a.height, AllPlanes, ZPixmap);
    if (image != nullptr) {
      out = QImage(a.width, a.height, QImage::Format_RGB32);
      for (int row = 0; row < a.height; ++row) {
        for (int col = 0; col < a.width; ++col) out.setPixel(col, row, XGetPixel(image, col, row) & 0xFFFFFF);
      }
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return out;
}

// How many different colours the area holds (a tunnel has many; a background one or two).
size_t colours(const QImage& image, const QRect& area) {
  std::set<QRgb> seen;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); y += 2) {
    for (int x = r.left(); x <= r.right(); x += 2) seen.insert(image.pixel(x, y));
  }
  return seen.size();
}

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

bool libraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libtunnelux") != std::string::npos) return true;
  }
  return false;
}

class AboutBoxGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  }
  void makeWorld(common::Language language) {
    resources_ = framework::ResourceTable{};
    ASSERT_TRUE(testing::makeProgramApplication(
        {.clock = clock_, .trace = trace_, .desktop = desktop_, .language = language}, resources_, app_));
    templates_ = std::make_unique<common::DialogTemplateTable>(language);
    catalogue_ = std::make_unique<common::MessageCatalogue>(language, noticeStyle_);
  }
  /// Opens the box modally; `inside` runs in its loop once the effect draws (or the wait
  /// is over) with the box's picture, then the box is closed with Escape.
  void openAndClose(const std::function<void(CAboutDlg&, const QImage&)>& inside) {
    CAboutDlg about(*app_, *templates_, *catalogue_, effects_, displays_, scheme_);
    app_->postCall([&] {
      QImage picture;
      QElapsedTimer waited;
      waited.start();
      // The effect thread makes its window and draws on its own time; the box's own
      // timers (the labels' slide, the button's lift) run on the test's clock meanwhile.
      while (waited.elapsed() < kDrawWaitMs) {
        app_->runFor(40);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        picture = grabWindow(about.nativeWindowId());
        if (colours(picture, effectArea()) > kTunnelColours && waited.elapsed() > kSettleMs) break;
      }
      inside(about, picture);
      about.pressEscape();
    });
    about.runModal(nullptr);
  }
  // The effect's place in the box (320 x 200 and its frame at 13,65).
  static QRect effectArea() { return QRect(13 + 4, 65 + 24, 300, 180); }

  static constexpr qint64 kDrawWaitMs = 8000;
  /// Long enough for the labels to have slid in (15 ticks of 40 ms of the test's clock).
  static constexpr qint64 kSettleMs = 700;
  static constexpr size_t kTunnelColours = 64;

  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  framework::testing::FixedDesktop desktop_;
  framework::ResourceTable resources_;
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<common::DialogTemplateTable> templates_;
  std::atomic<int32_t> noticeStyle_{1};
  std::unique_ptr<common::MessageCatalogue> catalogue_;
  EffectHost effects_{QRV_BIN_DIR};
  NoDisplayAdapter displays_;
  ColourScheme scheme_{0};
};

TEST_F(AboutBoxGuiTest, TheTunnelRunsInsideTheBoxInBothLanguages) {
  for (common::Language language : {common::Language::English, common::Language::Korean}) {
    const std::string name = language == common::Language::Korean ? "about_box_ko" : "about_box_en";
    SCOPED_TRACE(name);
    makeWorld(language);
    bool checked = false;
    openAndClose([&](CAboutDlg&, const QImage& picture) {
      ASSERT_FALSE(picture.isNull());
      EXPECT_GT(colours(picture, effectArea()), kTunnelColours) << "the effect's area is empty or uniform";
      picture.save(QString::fromStdString(std::string(QRV_SHOT_DIR) + "/" + name + ".png"));
      checked = true;
    });
    EXPECT_TRUE(checked);
    ASSERT_TRUE(effects_.waitEnded(10000));
    app_.reset();
  }
}

TEST_F(AboutBoxGuiTest, TenOpeningsLeaveNoThreadWindowOrMappingBehind) {
  makeWorld(common::Language::English);
  // The toolkit starts threads of its own with the first window shown (the display's
  // reader, a window manager's helpers): the count is taken after the first box.
  size_t threadsAfterFirst = 0;
  int started = 0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    openAndClose([&](CAboutDlg&, const QImage&) { started += effects_.loaded() ? 1 : 0; });
    // On real time the box's stop waits for the effect thread; on this test's virtual
    // clock that wait is over at once, so the test waits for the thread itself.
    ASSERT_TRUE(effects_.waitEnded(10000)) << "an effect thread did not end";
    EXPECT_FALSE(effects_.loaded()) << "the library is let go when its box closes";
    if (i == 0) threadsAfterFirst = threadCount();
  }
  EXPECT_EQ(started, 10) << "every box loaded the library afresh";
  EXPECT_FALSE(libraryMapped()) << "the library stays mapped after the last box";
  EXPECT_EQ(app_->findWindow("", std::string("About Quorvane")), nullptr);
  EXPECT_LE(threadCount(), threadsAfterFirst) << "threads pile up with the openings";
}

}  // namespace
}  // namespace qrv::ui
