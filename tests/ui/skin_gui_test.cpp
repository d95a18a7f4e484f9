// The skinned controls on a real display (scripts/test.sh starts Xvfb and exports
// DISPLAY): the demo form built with animated statics, round group boxes and hover
// buttons on the framed background of one scheme, pictured and checked for the scheme's
// colours. The picture is kept in the build tree's screenshots folder. Skipped without a
// display; time is virtual.

#include "skin_fixture.h"
#include "picture_colours.h"

#include "framework/form.h"
#include "ui/animated_static.h"
#include "ui/fade_window.h"
#include "ui/framed_background.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <map>

namespace qrv::ui::testing {
namespace {

using framework::Control;
using framework::ControlKind;
using framework::ControlTemplate;

/// The demo form with the skinned controls in place of the standard ones.
class SkinnedDemo : public framework::Dialog {
 public:
  SkinnedDemo(framework::Application& app, const ColourScheme& scheme, const common::MessageCatalogue& catalogue)
      : Dialog(app, 901), scheme_(scheme), catalogue_(catalogue) {}

 protected:
  std::unique_ptr<Control> makeControl(const ControlTemplate& t) override {
    switch (t.kind) {
      case ControlKind::Static: return std::make_unique<AnimatedStatic>(app(), scheme_, catalogue_);
      case ControlKind::Group: return std::make_unique<RoundGroupBox>(app(), scheme_, catalogue_);
      case ControlKind::Button: return std::make_unique<HoverButton>(app());
      default: return Dialog::makeControl(t);
    }
  }
  std::optional<framework::ControlColours> onControlColour(Control& control) override {
    return schemeControlColours(control, scheme_);
  }
  void onInitDialog() override {
    for (Control* c : controls()) {
      if (auto* s = dynamic_cast<AnimatedStatic*>(c)) s->setFont(12, Rgb{0, 90, 200}, 700);
    }
    background_ = paintFramedBackground(*this, scheme_);
  }
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override { canvas.picture(0, 0, background_); }

 private:
  const ColourScheme& scheme_;
  const common::MessageCatalogue& catalogue_;
  QImage background_;
};

class SkinGuiTest : public SkinTest {
 protected:
  SkinGuiTest() : SkinTest(common::Language::Korean) {}
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) return;
    framework::testing::qtApp();
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    SkinTest::SetUp();
  }
};

TEST_F(SkinGuiTest, TheDemoFormWearsTheSchemeOnTheDisplay) {
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  scheme_.select(3);
  SkinnedDemo demo(*app_, scheme_, catalogue_);
  ASSERT_TRUE(demo.createModeless(host_.get()));
  app_->runFor(700);  // the slides are over
  auto* name = demo.controlAs<AnimatedStatic>(1001);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->state(), "static 1001 \"이름(&N):\" slide 0 colour 100,0,0");
  ASSERT_NE(demo.controlAs<RoundGroupBox>(1007), nullptr);
  ASSERT_NE(demo.controlAs<HoverButton>(1), nullptr);

  const QImage shot = demo.snapshot();
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(QRV_SHOT_DIR);
  EXPECT_TRUE(shot.save(QString(QRV_SHOT_DIR) + "/skinned_demo_scheme3.png"));

  std::map<std::string, int> colours = colourCounts(shot);
  // Not an empty or black picture: the border, the panel in the scheme's background, the
  // group frames, the text and its shadow all leave their colours.
  EXPECT_GT(colours.size(), 20u);
  EXPECT_GT(colours["236,233,216"], 100);   // the border
  EXPECT_GT(colours["255,235,235"], 5000);  // the panel
  EXPECT_GT(colours["230,64,160"], 50);     // the group frame
  EXPECT_GT(colours["100,0,0"], 20);        // the value texts
  EXPECT_LT(colours["0,0,0"], shot.width() * shot.height() / 4);
}

TEST_F(SkinGuiTest, AFaderIsARealTranslucentWindowOverItsTarget) {
  scheme_.select(3);
  SkinnedDemo demo(*app_, scheme_, catalogue_);
  ASSERT_TRUE(demo.createModeless(host_.get()));
  app_->runFor(50);
  FadeWindow* fader = FadeWindow::overWindow(demo, 250, 200, "QRV3_MAINFADER", 4, host_->handle());
  ASSERT_NE(fader, nullptr);
  app_->runFor(10 * fader->period());
  ASSERT_NE(fader->widget(), nullptr);
  ASSERT_NE(fader->widget()->windowHandle(), nullptr);
  EXPECT_TRUE(fader->widget()->isVisible());
  EXPECT_EQ(fader->layeredAlpha(), std::optional<uint8_t>(150));
  EXPECT_NEAR(fader->widget()->windowOpacity(), 150 / 255.0, 0.01);
  EXPECT_EQ(fader->picture().size(), demo.snapshot().size());
  app_->runFor(300);
  EXPECT_EQ(app_->findWindow("STATIC", "QRV3_MAINFADER"), nullptr);
}

}  // namespace
}  // namespace qrv::ui::testing
