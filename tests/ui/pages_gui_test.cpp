// The no-device page (English and Korean) and the two conversion dialogs on the display
// scripts/test.sh provides (Xvfb), pictured and checked against what their controls
// should show; the pictures are kept in the build tree's screenshots folder for a
// person to look at. Skipped without a display; time is virtual.

#include "pages_fixture.h"
#include "picture_colours.h"

#include "ui/animated_static.h"
#include "ui/conversion_progress.h"
#include "ui/conversion_prompt.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <map>

namespace qrv::ui::testing {
namespace {

void save(const QImage& shot, const char* name) {
  QDir().mkpath(QRV_SHOT_DIR);
  EXPECT_TRUE(shot.save(QString(QRV_SHOT_DIR) + "/" + name));
}

/// Not an empty or black picture: many colours, the scheme's background over much of it.
void expectAPicture(const QImage& shot, const std::string& background, int backgroundShare) {
  ASSERT_FALSE(shot.isNull());
  const std::map<std::string, int> colours = colourCounts(shot);
  const int all = shot.width() * shot.height();
  EXPECT_GT(colours.size(), 20u);
  EXPECT_GT(colours.count(background) ? colours.at(background) : 0, all / backgroundShare) << background;
  EXPECT_LT(colours.count("0,0,0") ? colours.at("0,0,0") : 0, all / 4);
}

template <common::Language L>
class PagesGuiTest : public PagesTest {
 protected:
  PagesGuiTest() : PagesTest(L) {}
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    PagesTest::SetUp();
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  }

  /// Shows the no-device page in scheme `scheme` and checks and keeps its picture.
  void pictureNoDevicePage(int scheme, const char* file) {
    scheme_.select(scheme);
    ASSERT_TRUE(switch_->show(noDevice_.get(), PageNotice::none, nullptr, kFadeInPlace));
    app_->runFor(700);  // the slide is over
    EXPECT_EQ(noDevice_->message()->slideCounter(), 0);
    EXPECT_TRUE(noDevice_->visible());
    const QImage shot = frame_->snapshot();
    save(shot, file);
    expectAPicture(shot, rgbText(scheme_.background()), 3);
    const std::map<std::string, int> colours = colourCounts(shot);
    EXPECT_GT(colours.count(rgbText(scheme_.groupFrame())) ? colours.at(rgbText(scheme_.groupFrame())) : 0, 200)
        << "the two round group frames";
    EXPECT_GT(colours.count(rgbText(scheme_.groupCaption())) ? colours.at(rgbText(scheme_.groupCaption())) : 0, 20)
        << "the group captions";
    const QImage banner = resources_.bitmap(noDevice_->bannerId());
    if (!banner.isNull()) {
      const QImage page = noDevice_->snapshot();
      EXPECT_EQ(page.pixelColor(banner.width() / 2, banner.height() / 2),
                banner.pixelColor(banner.width() / 2, banner.height() / 2))
          << "the banner at the top-left";
    }
  }
};

using EnglishPagesGuiTest = PagesGuiTest<common::Language::English>;
using KoreanPagesGuiTest = PagesGuiTest<common::Language::Korean>;

TEST_F(EnglishPagesGuiTest, TheNoDevicePage) { pictureNoDevicePage(0, "no_device_page_en.png"); }

TEST_F(KoreanPagesGuiTest, TheNoDevicePage) { pictureNoDevicePage(6, "no_device_page_ko.png"); }

TEST_F(EnglishPagesGuiTest, TheConversionPrompt) {
  scheme_.select(2);
  ConversionPrompt prompt(*app_, templates_, scheme_, catalogue_);
  ASSERT_TRUE(prompt.createModeless(frame_.get()));
  app_->runFor(700);
  EXPECT_EQ(prompt.controlState(1075), "static 1075 \"Quorvane\" slide 0 colour 8,8,80");
  const QImage shot = prompt.snapshot();
  save(shot, "conversion_prompt_en.png");
  expectAPicture(shot, rgbText(scheme_.background()), 3);
  EXPECT_GT(colourCounts(shot)["236,233,216"], 500) << "the framed background's border";
  prompt.destroy();
}

TEST_F(KoreanPagesGuiTest, TheConversionProgressWindow) {
  scheme_.select(3);
  ConversionProgress progress(*app_, templates_, scheme_, [](profiles::ConversionProgressView&) {});
  ASSERT_TRUE(progress.createModeless(frame_.get()));
  progress.setRange(3);
  progress.step();
  progress.step();
  EXPECT_EQ(progress.title(), "프로파일 변환");
  EXPECT_NE(progress.controlState(ConversionProgress::kProgressId).find("pos=2 range=0:3"), std::string::npos);
  app_->runFor(20);
  const QImage shot = progress.snapshot();
  save(shot, "conversion_progress_ko.png");
  expectAPicture(shot, rgbText(scheme_.background()), 8);
  progress.destroy();
}

}  // namespace
}  // namespace qrv::ui::testing
