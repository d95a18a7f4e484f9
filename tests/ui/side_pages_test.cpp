// The no-device page and the two conversion dialogs on virtual time: their texts in both
// languages, the skinned controls they are made of, what they paint, the prompt's
// answers with its never-ask flag, and the progress window's start timer and bar.

#include "pages_fixture.h"
#include "picture_colours.h"

#include "framework/ip_address.h"
#include "profiles/profile_conversion.h"
#include "ui/animated_static.h"
#include "ui/conversion_progress.h"
#include "ui/conversion_prompt.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"

#include <QImage>

#include <map>
#include <string>

namespace qrv::ui::testing {
namespace {

using framework::CheckButton;
using framework::PushButton;

// ---- The no-device page

class NoDevicePageTest : public PagesTest {
 protected:
  explicit NoDevicePageTest(common::Language language = common::Language::English) : PagesTest(language) {}
  std::map<int, std::string> texts() const {
    std::map<int, std::string> out;
    for (framework::Control* c : noDevice_->controls()) {
      if (c->kind() != framework::ControlKind::Picture) out[c->id()] = c->text();
    }
    return out;
  }
};

class KoreanNoDevicePageTest : public NoDevicePageTest {
 protected:
  KoreanNoDevicePageTest() : NoDevicePageTest(common::Language::Korean) {}
};

TEST_F(NoDevicePageTest, EnglishTexts) {
  EXPECT_EQ(noDevice_->templateId(), 193);
  const std::map<int, std::string> expect = {
      {1100, "The System has no available network devices or driver is uninstalled."},
      {1128, "To use network device, refer to following"},
      {1101, "1. Make sure that the network device is installed correctly."},
      {1102, "2. If no network device are installed, install device driver with Trevaline Bundled CD"},
      {1103, "3. If installed, check device is enabled in property page of device manager."},
      {1104, "4. Access Start > Control Panel >Network Connection, check the network connection"},
      {1105, "is enabled."},
      {1129, "If driver is uninstalled"},
      {1106, "1. Though the system has available devices, if this page is displayed."},
      {1107, "It should be the reason that driver is uninstalled from the sytem, reinstall the program."},
      {1108, "When available device is detected, this page will be replaced to Quorvane 2005 main page."},
  };
  EXPECT_EQ(texts(), expect);
  EXPECT_EQ(noDevice_->bannerId(), 219);
}

TEST_F(KoreanNoDevicePageTest, KoreanTexts) {
  // The language picks both the dialog template and the banner: 187 and 207 here, 193 and 219 in
  // English.
  EXPECT_EQ(noDevice_->templateId(), 187);
  const std::map<int, std::string> expect = {
      {1100, "현재 사용할 수 있는 네트워크 장치가 없거나 드라이버가 제거되었습니다."},
      {1128, "네트워크 장치를 사용하려면 아래를 참조하세요"},
      {1101, "1. 장치관리자에서 네트워크 장치가 설치되어 있는지 확인하시기 바랍니다."},
      {1102, "2. 설치되어 있지 않다면 구입시 제공된 Trevaline 시디를 이용하여 설치하시기 바랍니다."},
      {1103, "3. 설치되어 있다면 장치의 속성을 선택하여 장치 사용여부를 확인 하시기 바랍니다."},
      {1104, "4. 시작->제어판->네트워크 연결 또는 시작->연결대상->모든 연결표시에서 네트워크 연결"},
      {1105, "의 사용 여부를 확인 하시기 바랍니다."},
      {1129, "드라이버가 제거된 경우"},
      {1106, "1. 본 화면은 드라이버가 시스템에서 제거된 경우에도 표시가 됩니다."},
      {1107, "2. 시스템에 사용할 수 있는 장치가 있어도 본 화면이 표시된다면 다시 설치 하시기 바랍니다."},
      {1108, "사용할 수 있는 네트워크 장치가 검색되면 즉시 설정 화면으로 전환 됩니다."},
  };
  EXPECT_EQ(texts(), expect);
  EXPECT_EQ(noDevice_->bannerId(), 207);
  // Korean fonts take the size as it is.
  EXPECT_EQ(noDevice_->message()->font().height, NoDevicePage::kMessageSize);
}

TEST_F(NoDevicePageTest, TheMessageSlidesInAndTheGroupsAreRound) {
  AnimatedStatic* message = noDevice_->message();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->initialised());
  EXPECT_EQ(message->font().height, NoDevicePage::kMessageSize + 2);
  EXPECT_EQ(message->font().weight, 700);
  // The test itself lets no time pass before this read, so the message is still at the start of
  // its slide. Once settled it takes the scheme's text colour instead.
  EXPECT_EQ(rgbText(message->look().colour), "200,0,0") << "the slide starts in the accent colour";
  EXPECT_NE(noDevice_->controlAs<RoundGroupBox>(1128), nullptr);
  EXPECT_NE(noDevice_->controlAs<RoundGroupBox>(1129), nullptr);
  EXPECT_NE(noDevice_->controlState(1080).find("image=128"), std::string::npos) << noDevice_->controlState(1080);
  // The plain texts take the scheme's brush on a transparent text background.
  scheme_.select(4);
  // The colours are worked out from the scheme at the time of the call, so selecting scheme 4
  // after the page was made is enough; the expected triple is that scheme's background.
  const auto colours = schemeControlColours(*noDevice_->control(1101), scheme_);
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(rgbText(*colours->background), "239,226,244");
}

TEST_F(NoDevicePageTest, PaintsTheSchemeAndTheBannerAtTheTopLeft) {
  // A solid banner in a colour foreign to the scheme makes its extent readable: at 40 x 20 its
  // last pixel is (39,19), and (41,5) already belongs to the page. It has to be in the resources
  // before the page is painted.
  QImage banner(40, 20, QImage::Format_RGB32);
  banner.fill(QColor(10, 20, 30));
  resources_.addBitmap(NoDevicePage::kBannerEnglish, banner);
  scheme_.select(2);
  ASSERT_TRUE(switch_->show(noDevice_.get(), PageNotice::none, nullptr, kFadeInPlace));
  app_->runFor(700);  // the slide is over
  const QImage picture = noDevice_->snapshot();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(pixelText(picture, 1, 1), "10,20,30");
  EXPECT_EQ(pixelText(picture, 39, 19), "10,20,30");
  EXPECT_EQ(pixelText(picture, 41, 5), "225,255,245") << "the scheme's background beside the banner";
  EXPECT_EQ(pixelText(picture, picture.width() - 2, picture.height() - 2), "225,255,245");
  // The scheme was chosen after the page was made: shown, its texts take it too.
  const framework::Rect advice = noDevice_->control(1101)->rect();
  EXPECT_EQ(pixelText(picture, advice.right - 2, advice.top + 1), "225,255,245");
}

// ---- The conversion prompt

class ConversionPromptTest : public PagesTest {};

TEST_F(ConversionPromptTest, YesAndNoBothKeepTheNeverAskBox) {
  // The box and the answer are independent: the last case leaves by Escape, which counts as No and
  // still reports the tick.
  struct Case {
    bool tick;
    int button;  // 1 Yes, 2 No, 0 Escape
    bool yes;
  } cases[] = {{false, 1, true}, {true, 1, true}, {false, 2, false}, {true, 2, false}, {true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tick) + "/" + std::to_string(c.button));
    ConversionPrompt prompt(*app_, templates_, scheme_, catalogue_);
    // ask() runs the dialog and returns once it is answered, so the clicks are queued beforehand
    // and run while the dialog is up. The tick has to come first, because the button ends the
    // dialog. Capturing by reference works since ask() returns before the prompt and the case
    // leave scope.
    app_->postCall([&] {
      if (c.tick) prompt.controlAs<CheckButton>(ConversionPrompt::kNeverAskId)->click();
      if (c.button == 0) {
        prompt.pressEscape();
      } else {
        prompt.controlAs<PushButton>(c.button)->click();
      }
    });
    const profiles::ProfileConversion::Answer answer = prompt.ask(frame_.get());
    EXPECT_EQ(answer.yes, c.yes);
    EXPECT_EQ(answer.neverAsk, c.tick);
    EXPECT_FALSE(prompt.exists());
  }
}

TEST_F(ConversionPromptTest, IsMadeOfTheSkinnedControlsOnTheFramedBackground) {
  ConversionPrompt prompt(*app_, templates_, scheme_, catalogue_);
  // The dialog is gone once ask() returns, so the posted call copies what it sees into these
  // locals. Their starting values fail the checks below, so a call that did not get that far
  // cannot pass unnoticed.
  std::string title, nameColour;
  int nameHeight = 0, nameWeight = 0;
  bool hoverButtons = false, yesIsDefault = false;
  QImage background;
  app_->postCall([&] {
    title = prompt.title();
    auto* name = prompt.controlAs<AnimatedStatic>(ConversionPrompt::kProductNameId);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Quorvane");
    nameHeight = name->font().height;
    nameWeight = name->font().weight;
    nameColour = rgbText(name->look().colour);
    hoverButtons = prompt.controlAs<HoverButton>(1) != nullptr && prompt.controlAs<HoverButton>(2) != nullptr;
    yesIsDefault = prompt.defaultButton() == prompt.control(1);
    background = prompt.background();
    // Enter ends the dialog through its default button, so it must come after the last read.
    prompt.pressEnter();
  });
  EXPECT_TRUE(prompt.ask(frame_.get()).yes) << "Enter answers Yes";
  EXPECT_EQ(title, "Profile Manager");
  EXPECT_EQ(nameHeight, ConversionPrompt::kProductNameSize + 2);
  EXPECT_EQ(nameWeight, 700);
  EXPECT_EQ(nameColour, "255,0,128");
  EXPECT_TRUE(hoverButtons);
  EXPECT_TRUE(yesIsDefault);
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(pixelText(background, 2, 2), "236,233,216");  // the frame around the panel
  EXPECT_EQ(pixelText(background, 20, 20), rgbText(scheme_.background()));
  EXPECT_TRUE(prompt.background().isNull()) << "the picture goes with the dialog";
}

// ---- The progress window

class ConversionProgressTest : public PagesTest {};

TEST_F(ConversionProgressTest, RunsItsWork100msAfterOpeningAndClosesWhenItIsDone) {
  uint64_t opened = 0, workAt = 0;
  std::string barAtStart, barAtEnd;
  bool escapeIgnored = false;
  // The work needs the window that is built from it, so it captures this pointer by reference. The
  // pointer is filled in after construction and before run(), during which the work is called.
  ConversionProgress* window = nullptr;
  ConversionProgress progress(*app_, templates_, scheme_, [&](profiles::ConversionProgressView& view) {
    workAt = clock_.monotonicMs();
    // Escape was pressed when the window opened, before the work starts, so a window that still
    // exists here has ignored it.
    escapeIgnored = window->exists();
    // A range of 3 and two steps leave the bar at 2 of 3: the window closes because the work
    // returns, not because the bar is full.
    view.setRange(3);
    barAtStart = window->controlState(ConversionProgress::kProgressId);
    view.step();
    view.step();
    barAtEnd = window->controlState(ConversionProgress::kProgressId);
  });
  window = &progress;
  app_->postCall([&] {
    // The posted call runs once run() is handling messages, which marks the opening. The clock is
    // virtual, so the difference to workAt is exactly the delay and can be compared for equality.
    opened = clock_.monotonicMs();
    progress.pressEscape();  // the user cannot end it early
  });
  EXPECT_TRUE(progress.run(frame_.get()));
  EXPECT_EQ(workAt - opened, ConversionProgress::kStartDelayMs);
  EXPECT_TRUE(escapeIgnored);
  EXPECT_NE(barAtStart.find("pos=0 range=0:3"), std::string::npos) << barAtStart;
  EXPECT_NE(barAtEnd.find("pos=2 range=0:3"), std::string::npos) << barAtEnd;
  EXPECT_FALSE(progress.exists());
  EXPECT_TRUE(progress.background().isNull());
}

TEST_F(ConversionProgressTest, ItsHiddenAddressFieldParsesAsTheConversionExpects) {
  const char* cases[] = {"192.168.0.1", "10.0.0", "1.2.3.4.5", "1.2.3.4567", "300.256.255.0",
                         " 1 . 2a.b3.x", "", "...", "010.001.1.1", "7"};
  // Results are keyed by the input text, so the cases must stay distinct. They are stored during
  // the work, where the view is at hand, and compared after the window has closed.
  std::map<std::string, uint32_t> parsed;
  std::string fieldState;
  ConversionProgress progress(*app_, templates_, scheme_, [&](profiles::ConversionProgressView& view) {
    for (const char* text : cases) parsed[text] = view.parseAddress(text);
  });
  app_->postCall([&] { fieldState = progress.controlState(ConversionProgress::kAddressId); });
  ASSERT_TRUE(progress.run(frame_.get()));
  EXPECT_NE(fieldState.find("hidden"), std::string::npos) << fieldState;
  for (const char* text : cases) EXPECT_EQ(parsed[text], profiles::parseDottedAddress(text)) << "\"" << text << "\"";
  // A fixed value pins the byte order, which the comparison above cannot do. The first number sits
  // in the lowest byte, so 1, 2 and 3 give 01, 02 and 03 from the low end up, and the last field,
  // 4567, ends as 255 (FF).
  EXPECT_EQ(parsed["1.2.3.4567"], 0xFF030201u);
}

}  // namespace
}  // namespace qrv::ui::testing
