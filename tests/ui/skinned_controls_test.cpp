// The colour schemes, the control-colour rule, the animated static, the round group box,
// the hover button and the framed background, read through their readable state on
// virtual time.

#include "skin_fixture.h"
#include "picture_colours.h"

#include "framework/canvas.h"
#include "ui/animated_static.h"
#include "ui/framed_background.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"

#include <QImage>

#include <string>
#include <vector>

namespace qrv::ui::testing {
namespace {

using framework::ControlKind;
using framework::Rect;

// ---- Colour schemes

struct SchemeCase {
  // Handed to select() as it stands, so the table can also hold values that name no scheme.
  int index;
  const char* colours;  // background / text / shadow / group frame / group caption
};

TEST(ColourSchemeTest, EachSchemeGivesItsFiveColours) {
  const SchemeCase cases[] = {
      {0, "252,251,253 0,0,0 230,230,230 208,208,191 200,180,255"},
      {1, "255,245,225 128,64,32 215,215,215 158,158,131 255,64,64"},
      {2, "225,255,245 8,8,80 215,215,245 96,96,196 120,150,200"},
      {3, "255,235,235 100,0,0 255,255,255 230,64,160 200,32,96"},
      {4, "239,226,244 0,0,100 230,255,230 180,180,235 0,160,255"},
      {5, "220,255,220 0,30,0 255,255,255 0,128,128 0,128,128"},
      {6, "255,255,210 0,0,0 220,220,220 255,196,128 248,201,90"},
      {7, "190,255,190 0,0,0 255,255,255 170,170,170 160,160,0"},
      {8, "128,255,255 0,0,30 230,220,255 128,196,235 0,64,128"},
      {9, "240,240,220 45,0,85 255,255,255 208,208,191 150,150,150"},
      {10, "240,240,240 96,96,96 196,196,196 160,160,160 255,128,128"},
      // Outside the eleven the first scheme stands in.
      {11, "252,251,253 0,0,0 230,230,230 208,208,191 200,180,255"},
      {-1, "252,251,253 0,0,0 230,230,230 208,208,191 200,180,255"},
  };
  for (const SchemeCase& c : cases) {
    // Starting from scheme 7 makes the last two rows meaningful: a select() that ignored 11 or -1
    // would leave 190,255,190 as the background, where 252,251,253 is expected.
    ColourScheme scheme(7);
    scheme.select(c.index);
    const std::string got = rgbText(scheme.background()) + " " + rgbText(scheme.text()) + " " +
                            rgbText(scheme.textShadow()) + " " + rgbText(scheme.groupFrame()) + " " +
                            rgbText(scheme.groupCaption());
    EXPECT_EQ(got, c.colours) << "scheme " << c.index;
    // The brush has to follow select() too, not stay with the scheme given to the constructor.
    EXPECT_EQ(scheme.brush(), scheme.background());
  }
}

// ---- Control colours

class ControlColourTest : public SkinTest {};

// Checks the rule that a dialog's onControlColour can pass on directly: a value means the scheme's
// brush, an empty optional means the control keeps its own colours.
TEST_F(ControlColourTest, ChildrenWithoutTheKeepBitGetTheSchemeBrushOnATransparentText) {
  scheme_.select(5);
  auto plain = std::make_unique<framework::StaticText>(*app_);
  auto keeps = std::make_unique<framework::StaticText>(*app_);
  auto animated = std::make_unique<AnimatedStatic>(*app_, scheme_, catalogue_);
  place(plain, ControlKind::Static, 1, Rect{0, 0, 50, 12}, "a");
  // The last argument becomes the template's style, so this control carries the keep bit from its
  // creation, while the other two start without it.
  place(keeps, ControlKind::Static, 2, Rect{0, 20, 50, 32}, "b", kKeepDefaultColours);
  place(animated, ControlKind::Static, 3, Rect{0, 40, 50, 52}, "c");

  const auto colours = schemeControlColours(*plain, scheme_);
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(rgbText(*colours->background), "220,255,220");
  // Only the background is given; the text colour stays unset, so the rule does not impose the
  // scheme's text colour on a plain static.
  EXPECT_FALSE(colours->text.has_value());
  EXPECT_FALSE(schemeControlColours(*keeps, scheme_).has_value());

  // Before its font the animated static is a plain static; setFont gives it the bit.
  EXPECT_TRUE(schemeControlColours(*animated, scheme_).has_value());
  // The same control is asked before and after this call, so the change of answer can come only
  // from setFont.
  animated->setFont(12, Rgb{0, 0, 255}, 400);
  EXPECT_FALSE(schemeControlColours(*animated, scheme_).has_value());
}

// ---- Animated static

class AnimatedStaticTest : public SkinTest {
 protected:
  // Creates the control under test with the fixed id 1010, which later shows up in state(). The
  // fixture owns it: the returned reference is good until the next make() or the end of the test.
  AnimatedStatic& make(Rect pixels, const std::string& text = "") {
    control_ = std::make_unique<AnimatedStatic>(*app_, scheme_, catalogue_);
    return place(control_, ControlKind::Static, 1010, pixels, text);
  }
  std::unique_ptr<AnimatedStatic> control_;
};

TEST_F(AnimatedStaticTest, SlidesInOverFifteenTicksInTheAccentColourThenSettles) {
  scheme_.select(1);  // text colour 128,64,32
  AnimatedStatic& s = make(Rect{10, 10, 200, 30}, "Connected");
  s.setFont(12, Rgb{200, 100, 40}, 700);
  EXPECT_TRUE(s.initialised());
  EXPECT_EQ(s.text(), "Connected");

  // Counter per tick with the offset and colour the paint uses.
  std::vector<std::string> seen;
  // Each pass samples first and moves the clock afterwards, so tick 0 sees the slide as setFont
  // left it. Tick 15 is the first at rest, and tick 16 shows that the counter stays at 0 and does
  // not wrap or restart.
  for (int tick = 0; tick <= 16; ++tick) {
    const AnimatedStatic::Look l = s.look();
    seen.push_back(std::to_string(s.slideCounter()) + ":" + std::to_string(l.offset) + ":" + rgbText(l.colour));
    app_->runFor(AnimatedStatic::kSlidePeriodMs);
  }
  // The offset equals the counter all the way. The accent 200,100,40 is full down to 4, then falls
  // by quarters: 3 gives 150,75,30, 2 gives 100,50,20 and 1 gives 50,25,10. At 0 the scheme's text
  // colour takes over.
  const std::vector<std::string> expected = {
      "15:15:200,100,40", "14:14:200,100,40", "13:13:200,100,40", "12:12:200,100,40", "11:11:200,100,40",
      "10:10:200,100,40", "9:9:200,100,40",   "8:8:200,100,40",   "7:7:200,100,40",   "6:6:200,100,40",
      "5:5:200,100,40",   "4:4:200,100,40",   "3:3:150,75,30",    "2:2:100,50,20",    "1:1:50,25,10",
      "0:0:128,64,32",    "0:0:128,64,32",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(s.state(), "static 1010 \"Connected\" slide 0 colour 128,64,32");
}

TEST_F(AnimatedStaticTest, TheSameTextDoesNotRestartTheSlideAndANewOneDoes) {
  // Made without a text, so the slide measured below is the one started by the first setText.
  AnimatedStatic& s = make(Rect{10, 10, 200, 30});
  s.setFont(12, Rgb{0, 0, 255}, 400);
  s.setText("Signal 80%");
  // Five ticks bring the counter from 15 to 10. Stopping in mid-slide lets the test tell a restart
  // (15) from an untouched slide (10).
  app_->runFor(5 * AnimatedStatic::kSlidePeriodMs);
  EXPECT_EQ(s.slideCounter(), 10);
  s.setText("Signal 80%");
  EXPECT_EQ(s.slideCounter(), 10);
  s.setFont(10, Rgb{0, 0, 255}, 400);  // a later font keeps the text and the slide
  EXPECT_EQ(s.slideCounter(), 10);
  // One changed character is enough to count as a new text and put the counter back to 15.
  s.setText("Signal 81%");
  EXPECT_EQ(s.slideCounter(), 15);
  EXPECT_EQ(s.title(), "Signal 81%");
}

TEST_F(AnimatedStaticTest, BeingShownAgainReplaysTheSlide) {
  AnimatedStatic& s = make(Rect{10, 10, 200, 30}, "x");
  s.setFont(12, Rgb{0, 0, 255}, 400);
  // Twenty periods are more than the fifteen a slide takes, so the control is at rest before it is
  // hidden.
  app_->runFor(20 * AnimatedStatic::kSlidePeriodMs);
  EXPECT_EQ(s.slideCounter(), 0);
  s.show(framework::ShowCommand::Hide);
  s.show(framework::ShowCommand::Show);
  // No time has passed since the show, so the full count comes from being shown and not from a
  // tick; three periods later it is 12.
  EXPECT_EQ(s.slideCounter(), 15);
  app_->runFor(3 * AnimatedStatic::kSlidePeriodMs);
  EXPECT_EQ(s.slideCounter(), 12);
}

TEST_F(AnimatedStaticTest, ATextTooBigWidensAndLengthensTheControlAndNeverShrinksIt) {
  // The rectangle is left, top, right, bottom, so the control starts only 10 by 4 pixels, too
  // small for the text in both directions.
  AnimatedStatic& s = make(Rect{20, 30, 30, 34});
  s.setFont(12, Rgb{0, 0, 255}, 400);
  const std::string wide = "A rather long line of status text";
  s.setText(wide);
  // Measured with the control's own font, because the height and face it really uses depend on the
  // language and not just on the height passed to setFont.
  const Rect need = framework::Canvas::measure(wide, s.font());
  const Rect grown = s.rect();
  EXPECT_EQ(grown.left, 20);
  EXPECT_EQ(grown.top, 30);
  EXPECT_EQ(grown.width(), need.width());
  EXPECT_EQ(grown.height(), need.height());
  s.setText("ok");
  // The whole rectangle is compared: a shorter text leaves both the grown size and the position
  // alone.
  EXPECT_EQ(s.rect(), grown);
}

TEST_F(AnimatedStaticTest, KeepsAtMost255BytesAndCopiesOnCharacterBoundaries) {
  AnimatedStatic& s = make(Rect{0, 0, 4000, 30});
  s.setFont(12, Rgb{0, 0, 255}, 400);
  s.setText(std::string(300, 'x'));
  EXPECT_EQ(s.text().size(), AnimatedStatic::kTextLimit);
  // 254 bytes and a 3-byte character make 257, over the limit of 255. One byte would still fit,
  // but a cut there would leave broken UTF-8, so the whole character is dropped.
  s.setText(std::string(254, 'a') + "가");  // the 3-byte character does not fit whole
  EXPECT_EQ(s.text(), std::string(254, 'a'));

  s.setText("무선 연결");
  // Filled with non-zero bytes, so the terminator that the string comparisons rely on has to be
  // written by copyText.
  char buffer[7] = {'?', '?', '?', '?', '?', '?', '?'};
  // The size counts the terminator. Each syllable takes 3 bytes: a size of 6 leaves 5 for text,
  // enough for one syllable, and a size of 7 leaves 6, exactly two.
  s.copyText(buffer, 6);  // room for 5 bytes: the second character does not fit whole
  EXPECT_STREQ(buffer, "무");
  s.copyText(buffer, sizeof buffer);  // room for two characters
  EXPECT_STREQ(buffer, "무선");
  char whole[64];
  s.copyText(whole, sizeof whole);
  EXPECT_STREQ(whole, "무선 연결");
  // With a size of 0 there is no room even for a terminator, so the result of the previous copy
  // must still be there.
  s.copyText(buffer, 0);  // nothing written, nothing read past
  EXPECT_STREQ(buffer, "무선");
}

TEST_F(AnimatedStaticTest, PaintsTheTextWithItsShadowOnTheSchemeBackground) {
  scheme_.select(3);  // background 255,235,235; text 100,0,0; shadow 255,255,255
  AnimatedStatic& s = make(Rect{0, 0, 120, 30}, "WWWW");
  s.setFont(16, Rgb{0, 0, 255}, 900);
  // The slide has to be over first: until then the text is drawn in the blue accent and at an
  // offset, and the count of scheme-coloured pixels below would fail.
  app_->runFor(20 * AnimatedStatic::kSlidePeriodMs);
  const QImage shot = s.snapshot();
  ASSERT_FALSE(shot.isNull());
  // The bottom right corner of the 120 by 30 control, away from the text, shows the plain
  // background.
  EXPECT_EQ(pixelText(shot, 119, 29), "255,235,235");
  int textPixels = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) textPixels += pixelText(shot, x, y) == "100,0,0" ? 1 : 0;
  }
  // Only exact matches count, so blended glyph edges are left out. The low threshold asks for
  // visible text without tying the test to one font's glyph shapes.
  EXPECT_GT(textPixels, 10);
}

class AnimatedStaticKoreanTest : public SkinTest {
 protected:
  AnimatedStaticKoreanTest() : SkinTest(common::Language::Korean) {}
};

// The same requested height of 12 gives 12 in Korean and 14 in English, each with its own face.
// The weight is passed through as given.
TEST_F(AnimatedStaticKoreanTest, TheFontFollowsTheInterfaceLanguage) {
  auto korean = std::make_unique<AnimatedStatic>(*app_, scheme_, catalogue_);
  place(korean, ControlKind::Static, 1, Rect{0, 0, 50, 12});
  korean->setFont(12, Rgb{0, 0, 255}, 700);
  EXPECT_EQ(korean->font().height, 12);
  EXPECT_EQ(korean->font().face, "굴림");
  EXPECT_EQ(korean->font().weight, 700);
  EXPECT_FALSE(korean->font().italic);

  std::atomic<int32_t> style{1};
  // A second catalogue beside the fixture's Korean one lets both languages be compared in a single
  // test. The style counter, the catalogue and the control are declared in that order, so they are
  // destroyed in reverse.
  common::MessageCatalogue english(common::Language::English, style);
  auto western = std::make_unique<AnimatedStatic>(*app_, scheme_, english);
  place(western, ControlKind::Static, 2, Rect{0, 20, 50, 32});
  western->setFont(12, Rgb{0, 0, 255}, 400);
  EXPECT_EQ(western->font().height, 14);
  EXPECT_EQ(western->font().face, "Tahoma");
}

// ---- Round group box

struct GroupCase {
  common::Language language;
  // Expected height of the caption font, which differs by language.
  int captionHeight;
  // Expected row of the frame's top edge, set below the top of the control so that the caption can
  // straddle the line.
  int frameTop;
};

class RoundGroupBoxTest : public SkinTest {};

TEST_F(RoundGroupBoxTest, LaysTheFrameAndCaptionOutByLanguage) {
  const GroupCase cases[] = {{common::Language::English, 14, 7}, {common::Language::Korean, 12, 5}};
  for (const GroupCase& c : cases) {
    std::atomic<int32_t> style{1};
    common::MessageCatalogue catalogue(c.language, style);
    auto box = std::make_unique<RoundGroupBox>(*app_, scheme_, catalogue);
    place(box, ControlKind::Group, 1007, Rect{10, 10, 160, 90}, "View");
    const RoundGroupBox::Layout l = box->layout();
    // Measured rather than written as a number, since the width depends on the font that is
    // installed.
    const int captionWidth = framework::Canvas::measure("View", box->captionFont()).width();
    EXPECT_EQ(box->captionFont().height, c.captionHeight);
    EXPECT_EQ(box->captionFont().weight, 600);
    EXPECT_TRUE(box->captionFont().italic);
    // Layout coordinates are relative to the control: the box placed at 10,10 to 160,90 gives a
    // frame that ends at 150,80.
    EXPECT_EQ(l.frame, (Rect{0, c.frameTop, 150, 80}));
    // The gap starts where the caption does, at x = 10, and ends 3 pixels past the caption's end
    // at 10 + captionWidth. It is two rows high from the top of the frame, so rows 7 and 8 in
    // English.
    EXPECT_EQ(l.gap, (Rect{10, c.frameTop, captionWidth + 13, c.frameTop + 2}));
    EXPECT_EQ(l.caption, (framework::Point{10, 0}));
  }
}

TEST_F(RoundGroupBoxTest, PaintsTheFrameInTheSchemeColourWithAGapForTheCaption) {
  scheme_.select(3);  // group frame 230,64,160
  auto box = std::make_unique<RoundGroupBox>(*app_, scheme_, catalogue_);
  place(box, ControlKind::Group, 1007, Rect{10, 10, 160, 90}, "View");
  app_->runFor(10);
  const QImage shot = box->snapshot();
  const RoundGroupBox::Layout l = box->layout();
  ASSERT_FALSE(shot.isNull());
  // Right and bottom are exclusive in a 150 by 80 control, so its last column is 149 and its last
  // row is 79.
  EXPECT_EQ(pixelText(shot, 0, 40), "230,64,160");    // left edge
  EXPECT_EQ(pixelText(shot, 149, 40), "230,64,160");  // right edge
  EXPECT_EQ(pixelText(shot, 75, 79), "230,64,160");   // bottom edge
  EXPECT_EQ(pixelText(shot, 140, l.frame.top), "230,64,160");  // top edge right of the gap
  // The last column of the gap lies beyond the measured caption, so the check sees the interrupted
  // line and not a letter.
  EXPECT_NE(pixelText(shot, l.gap.right - 1, l.frame.top), "230,64,160");  // the gap itself
}

// ---- Hover button

class HoverButtonTest : public SkinTest {
 protected:
  // Two buttons side by side, each 80 by 24 pixels. The second is there to take the capture away
  // from the first.
  void SetUp() override {
    SkinTest::SetUp();
    button_ = std::make_unique<HoverButton>(*app_);
    place(button_, ControlKind::Button, 1, Rect{20, 20, 100, 44}, "Apply");
    other_ = std::make_unique<HoverButton>(*app_);
    place(other_, ControlKind::Button, 2, Rect{120, 20, 200, 44}, "Close");
  }
  // Packs a client position as mouse messages carry it, x in the low word and y in the high word.
  // The 16-bit casts matter for negative values: at(-5, 10) is 0x000AFFFB, while an uncut -5 would
  // fill the high word with ones and destroy y.
  static framework::LParam at(int x, int y) {
    return static_cast<framework::LParam>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                          static_cast<uint16_t>(x));
  }
  // Sends the message straight to the first button, whatever the position, so moves outside its 80
  // by 24 area reach it as well.
  void moveTo(int x, int y, bool leftDown = false) {
    button_->send(framework::kWmMouseMove, leftDown ? kMkLButton : 0, at(x, y));
  }
  // Joins the two flags into one text because they can differ: "- capture" is a button that holds
  // the capture without being hovered.
  std::string hoverState() const {
    return std::string(button_->hovered() ? "hover" : "-") + (button_->hasCapture() ? " capture" : "");
  }
  std::unique_ptr<HoverButton> button_;
  std::unique_ptr<HoverButton> other_;
};

TEST_F(HoverButtonTest, TakesTheCaptureOnEntryAndLetsItGoWhenThePointerLeaves) {
  moveTo(5, 5);
  EXPECT_EQ(hoverState(), "hover capture");
  EXPECT_EQ(button_->state(), "button 1 \"Apply\" hover");
  moveTo(40, 10);  // still over it
  EXPECT_EQ(hoverState(), "hover capture");
  moveTo(-5, 10);  // out with no button held
  EXPECT_EQ(hoverState(), "-");
  EXPECT_EQ(button_->state(), "button 1 \"Apply\"");
}

TEST_F(HoverButtonTest, ADragThatLeavesKeepsTheCaptureUntilTheButtonIsUp) {
  moveTo(5, 5);
  button_->send(framework::kWmLButtonDown, kMkLButton, at(5, 5));
  EXPECT_TRUE(button_->pressed());
  // x = 200 is well outside the 80-pixel width. The hover ends at once, but the capture stays so
  // that the button still gets the release.
  moveTo(200, 5, true);
  EXPECT_EQ(hoverState(), "- capture");
  button_->send(framework::kWmLButtonUp, 0, at(200, 5));
  EXPECT_FALSE(button_->pressed());
  // The capture is checked after one more move, now with no button held, which is the event that
  // ends it outside the button.
  moveTo(200, 6);
  EXPECT_EQ(hoverState(), "-");
}

TEST_F(HoverButtonTest, ADragFromElsewhereDoesNotHover) {
  // The left button is already down on entry and was not pressed here, so the button takes neither
  // the hover nor the capture.
  moveTo(5, 5, true);
  EXPECT_EQ(hoverState(), "-");
}

TEST_F(HoverButtonTest, TheHoverEndsWhenTheButtonLosesItsStanding) {
  struct Case {
    const char* what;
    // Receives the hovered button first and the other one second; only the capture row uses the
    // second.
    std::function<void(HoverButton&, HoverButton&)> act;
  };
  const Case cases[] = {
      {"capture taken by another window", [](HoverButton&, HoverButton& o) { o.setCapture(); }},
      {"disabled", [](HoverButton& b, HoverButton&) { b.enable(false); }},
      {"mode cancelled", [](HoverButton& b, HoverButton&) { b.send(kWmCancelMode); }},
      {"owner made inactive", [](HoverButton& b, HoverButton&) { b.ownerDeactivated(); }},
  };
  for (const Case& c : cases) {
    // Undoes what an earlier row left behind, the disabled state and the capture held by the other
    // button, so that each row starts alike and the order of rows does not matter.
    button_->enable(true);
    other_->releaseCapture();
    moveTo(5, 5);
    // Without a real hover here the checks after the action would pass without proving anything.
    ASSERT_TRUE(button_->hovered()) << c.what;
    c.act(*button_, *other_);
    EXPECT_FALSE(button_->hovered()) << c.what;
    EXPECT_FALSE(button_->hasCapture()) << c.what;
  }
}

// ---- Framed background

TEST(FramedBackgroundTest, DrawsTheBorderPanelOutlineAndShadow) {
  ColourScheme scheme(2);  // background 225,255,245
  // The picture is one pixel larger each way than the size passed in, so 100,60 is still a valid
  // pixel and is probed below as the far corner.
  const QImage picture = paintFramedBackground(100, 60, scheme);
  ASSERT_EQ(picture.width(), 101);
  ASSERT_EQ(picture.height(), 61);
  struct Pixel {
    int x, y;
    const char* colour;
  };
  // The picture is 101 x 61: the panel runs from (8,8) to (93,53), its shadows along
  // x = 93 and 94 and y = 53 and 54.
  const Pixel pixels[] = {
      {0, 0, "236,233,216"},   {100, 60, "236,233,216"}, {4, 30, "236,233,216"},
      {8, 8, "145,155,156"},   {92, 30, "145,155,156"},  {50, 52, "145,155,156"},
      {50, 30, "225,255,245"}, {9, 9, "225,255,245"},
      {93, 8, "208,206,191"},  {93, 52, "208,206,191"},  {50, 53, "208,206,191"}, {8, 53, "208,206,191"},
      {94, 8, "227,224,208"},  {94, 53, "227,224,208"},  {50, 54, "227,224,208"}, {8, 54, "227,224,208"},
      {95, 30, "236,233,216"}, {50, 55, "236,233,216"},
  };
  // The probes sit on both sides of each edge: the outline's last column is 92, the shadows take
  // 93 and 94, and the border colour is back at 95. Rows follow the same pattern, with 52, 53, 54
  // and 55.
  for (const Pixel& p : pixels) EXPECT_EQ(pixelText(picture, p.x, p.y), p.colour) << p.x << "," << p.y;
}

}  // namespace
}  // namespace qrv::ui::testing
