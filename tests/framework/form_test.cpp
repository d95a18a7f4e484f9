// Forms from templates: layout in dialog units of the template font in both languages,
// fonts for Korean text, tab order, Enter and Escape, the control-colour hook, views in a
// frame with its menu bar, and modal dialogs.

#include "framework_fixture.h"

#include "framework/control.h"
#include "framework/form.h"
#include "framework/frame_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QWidget>

namespace qrv::framework::testing {
namespace {

// Runs the form tests in language 1042. The id goes through the base constructor because the
// Application is built there and takes its language from the options at that moment.
// EnglishFormTest keeps the default, 1033.
class KoreanFormTest : public FrameworkTest {
 protected:
  KoreanFormTest() : FrameworkTest(1042) {}
};
class EnglishFormTest : public FrameworkTest {};

// Builds the demo form as a view in a frame; the frame shows it.
struct DemoPage {
  // The frame must exist before createView takes it as the parent, and the view must exist before
  // it becomes the active one. The create results are not checked here, so a test that depends on
  // them asserts view.exists() first.
  explicit DemoPage(Application& app, int templateId) : frame(app), view(app, templateId) {
    CreateParams p;
    p.className = "QuorvaneFrame";
    p.title = "Quorvane";
    p.rect = Rect{100, 100, 700, 600};
    frame.createFrame(p);
    view.createView(frame, 0xE900, "QRV3View");
    frame.setActiveView(&view);
    frame.show(ShowCommand::Normal);
  }
  // Declared before the view so that it is constructed first and destroyed last; the view never
  // outlives its parent frame.
  FrameWindow frame;
  FormView view;
};

// The form's texts are drawn in `drawnFace`; its units are those of `layoutFace`.
void expectLaidOutInDialogUnits(const Form& form, const std::string& drawnFace, const std::string& layoutFace) {
  const DialogUnits u = form.units();
  QFont layoutFont(form.font());
  layoutFont.setFamily(QString::fromStdString(layoutFace));
  const QFontMetrics m(layoutFont);
  EXPECT_EQ(u.baseY, m.height());
  EXPECT_EQ(u.baseX, (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2);
  EXPECT_EQ(QFontInfo(form.font()).family().toStdString(), drawnFace);
  EXPECT_EQ(QFontInfo(layoutFont).family().toStdString(), layoutFace);
  const Rect edit = form.control(1002)->rect();
  EXPECT_EQ(edit, u.toPixels(70, 5, 100, 12));
  EXPECT_EQ(form.rect().width(), u.toPixels(0, 0, 260, 200).width());
  EXPECT_EQ(form.rect().height(), u.toPixels(0, 0, 260, 200).height());
  EXPECT_EQ(form.control(1)->rect(), u.toPixels(140, 180, 50, 14));
}

TEST_F(KoreanFormTest, KoreanTemplateIsLaidOutFromItsFontAndItsTextRenders) {
  DemoPage page(*app_, 901);
  ASSERT_TRUE(page.view.exists());
  // The template's face "굴림" is not installed; Nanum Gothic stands in and has Hangul.
  expectLaidOutInDialogUnits(page.view, "NanumGothic", "NanumGothic");
  EXPECT_EQ(page.view.font().pixelSize(), 12);  // 9 points at 96 dots per inch
  EXPECT_TRUE(QFontMetrics(page.view.font()).inFontUcs4(U'이'));
  EXPECT_EQ(page.view.controlState(1001), "static 1001 \"이름(&N):\"");
  auto* label = dynamic_cast<QLabel*>(page.view.control(1001)->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "이름(N):");
  EXPECT_EQ(page.view.controlState(1), "button 1 \"확인\" default");
}

TEST_F(EnglishFormTest, EnglishTemplateIsLaidOutFromItsOwnFont) {
  DemoPage page(*app_, 902);
  ASSERT_TRUE(page.view.exists());
  // Drawn in the condensed cut, laid out by the plain one: 7 x 13 pixels at 8 points.
  expectLaidOutInDialogUnits(page.view, "DejaVu Sans Condensed", "DejaVu Sans");
  EXPECT_EQ(page.view.font().pixelSize(), 11);  // 8 points
  EXPECT_EQ(page.view.units().baseX, 7);
  EXPECT_EQ(page.view.units().baseY, 13);
  EXPECT_EQ(page.view.controlState(1001), "static 1001 \"&Name:\"");
  EXPECT_EQ(page.view.className(), "QRV3View");
  EXPECT_EQ(page.view.id(), 0xE900);
  EXPECT_EQ(page.frame.activeView(), &page.view);
  EXPECT_TRUE(page.view.visible());
}

TEST_F(EnglishFormTest, TabOrderFollowsTheTemplateAndSkipsHiddenAndDisabled) {
  DemoPage page(*app_, 902);
  // The ids are not sorted: buttons 1 and 2 come last. Static 1001 takes no part.
  EXPECT_EQ(page.view.tabOrder(), (std::vector<int>{1002, 1003, 1004, 1005, 1008, 1009, 1012, 1, 2}));
  page.view.control(1003)->enable(false);
  page.view.control(1008)->show(ShowCommand::Hide);
  // The order reflects the current state of the controls at each call, so nothing has to be
  // rebuilt after disabling 1003 and hiding 1008.
  EXPECT_EQ(page.view.tabOrder(), (std::vector<int>{1002, 1004, 1005, 1009, 1012, 1, 2}));
}

TEST_F(EnglishFormTest, EnterClicksTheDefaultButtonAndEscapeCancels) {
  Dialog dialog(*app_, 904);
  std::vector<int> commands;
  int result = 0;
  auto driver = makeTopLevel(*app_, "Driver", "d");
  int step = 0;
  // runModal does not return until the dialog ends, so the key press has to come from a timer of
  // another window that ticks inside the modal loop.
  driver->setHandler(kWmTimer, [&](WParam, LParam) {
    ++step;
    QWidget* edit = dialog.control(1102)->widget();
    if (step == 1) {
      // A real key press in the edit: the edit does not take Enter, so the form does.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
    }
    return LResult{0};
  });
  driver->setTimer(1, 10);
  result = dialog.runModal(nullptr);
  EXPECT_EQ(result, kIdOk);
  // Enter ended the dialog during the first tick; a second tick would mean that the key was
  // ignored.
  EXPECT_EQ(step, 1);

  Dialog second(*app_, 904);
  step = 0;
  // Replaces the first handler. The timer set on the driver is still running, so it needs no
  // second setTimer to reach the new dialog.
  driver->setHandler(kWmTimer, [&](WParam, LParam) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(second.control(1102)->widget(), &escape);
    return LResult{0};
  });
  EXPECT_EQ(second.runModal(nullptr), kIdCancel);
  (void)commands;
}

TEST_F(EnglishFormTest, DialogsCentreOverTheWorkAreaAndTakeTheCaption) {
  class InitDialog : public Dialog {
   public:
    using Dialog::Dialog;
    Rect atInit;
    std::string titleAtInit;

   protected:
    // Runs inside runModal once the caption is set and the controls exist, so control 1102 can be
    // filled here.
    void onInitDialog() override {
      titleAtInit = title();
      control(1102)->setText("prefilled");
    }
  };
  InitDialog dialog(*app_, 904);
  auto closer = makeTopLevel(*app_, "Closer", "c");
  Rect seen;
  std::string text;
  closer->setHandler(kWmTimer, [&](WParam, LParam) {
    // Position and text are copied while the dialog is still up, before endDialog closes it.
    seen = dialog.rect();
    text = dialog.control(1102)->text();
    dialog.endDialog(kIdNo);
    return LResult{0};
  });
  closer->setTimer(1, 5);
  EXPECT_EQ(dialog.runModal(nullptr), kIdNo);
  EXPECT_EQ(dialog.titleAtInit, "Confirm");
  EXPECT_EQ(text, "prefilled");
  EXPECT_EQ(seen.left, (1024 - seen.width()) / 2);
  // 738 is the screen height of 768 less the 30-pixel taskbar. A dialog 200 high would sit at (738
  // - 200) / 2 = 269, not at 284 as on the full screen.
  EXPECT_EQ(seen.top, (738 - seen.height()) / 2);
  EXPECT_EQ(dialog.className(), "#32770");
}

TEST_F(EnglishFormTest, ControlColourHookColoursAllButTheNoPrefixChildren) {
  DemoPage page(*app_, 902);
  const Rgb text{128, 64, 32};
  const Rgb back{255, 245, 225};
  std::vector<int> asked;
  page.view.setControlColourHook([&](Control& c) -> std::optional<ControlColours> {
    asked.push_back(c.id());
    // Returning nullopt leaves the control its default colours, whereas a ControlColours with an
    // empty second member sets the text colour and no background.
    if (c.style() & kSsNoPrefix) return std::nullopt;
    return ControlColours{text, std::nullopt};
  });
  // Setting the hook asks it about the existing controls at once, without a repaint or a turn of
  // the loop.
  EXPECT_EQ(asked.size(), page.view.controls().size());
  QWidget* label = page.view.control(1001)->widget();
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(128, 64, 32));
  EXPECT_FALSE(label->autoFillBackground());  // transparent text background
  // A control that takes the no-prefix bit later keeps the default colours.
  page.view.control(1015)->setStyle(page.view.control(1015)->style() | kSsNoPrefix);
  // Clears the text colour the first hook gave this control. Otherwise it could linger after the
  // second hook declines, and the check below would see it.
  page.view.control(1015)->applyColours(ControlColours{});
  page.view.setControlColourHook([&](Control& c) -> std::optional<ControlColours> {
    if (c.style() & kSsNoPrefix) return std::nullopt;
    return ControlColours{text, back};
  });
  EXPECT_NE(page.view.control(1015)->widget()->palette().color(QPalette::WindowText), QColor(128, 64, 32));
  EXPECT_TRUE(label->autoFillBackground());
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 245, 225));
}

// A check box or radio button draws the brush behind its text like a static text does;
// the push buttons keep their own face.
TEST_F(EnglishFormTest, ControlColourBackgroundFillsCheckAndRadioButtons) {
  DemoPage page(*app_, 902);
  const Rgb back{255, 235, 235};
  page.view.setControlColourHook([&](Control&) -> std::optional<ControlColours> {
    return ControlColours{std::nullopt, back};
  });
  app_->runFor(10);
  for (int id : {1004, 1005}) {
    const QImage shot = page.view.control(id)->snapshot();
    ASSERT_FALSE(shot.isNull()) << id;
    // Samples two pixels in from the right edge at mid height, away from the indicator: (98, 10)
    // in a 100 x 20 picture.
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() / 2), QColor(255, 235, 235)) << id;
  }
  const QImage button = page.view.control(1)->snapshot();
  // Near the top edge, above the caption, so the pixel shows the button's face and not its text.
  EXPECT_NE(button.pixelColor(button.width() / 2, 2), QColor(255, 235, 235));
}

TEST_F(EnglishFormTest, FrameMenuCommandsReachTheFrameAndTheActiveView) {
  class Page : public FormView {
   public:
    using FormView::FormView;
    std::vector<int> commands;

   protected:
    bool onCommand(uint16_t id, uint16_t code, WindowHandle) override {
      // Packs id and code into one number: menu command 32777 with code 0 becomes 3277700, and
      // button 2 with code 0 becomes 200.
      commands.push_back(id * 100 + code);
      return true;
    }
  };
  FrameWindow frame(*app_);
  CreateParams p;
  p.className = "QuorvaneFrame";
  p.title = "Quorvane";
  p.rect = Rect{-2048, -2048, -1848, -1848};
  frame.createFrame(p);
  Page view(*app_, 902);
  view.createView(frame, 0xE900, "QRV3View");
  // Menu commands go to the frame, which passes them on to its active view; without this call the
  // page would not record the menu choice.
  frame.setActiveView(&view);
  frame.setMenu(Menu::load(resources_, 911, 1033));
  auto* bar = frame.widget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&Option");
  // Choosing "Setting" in the menu bar posts WM_COMMAND 32777 to the frame.
  QMenu* option = bar->actions()[0]->menu();
  ASSERT_NE(option, nullptr);
  option->actions()[0]->trigger();
  // The menu choice is only posted, so the loop must run to deliver it. The button click below is
  // recorded without another run.
  app_->runFor(1);
  // A button on the page notifies the page itself.
  dynamic_cast<PushButton*>(view.control(2))->click();
  EXPECT_EQ(view.commands, (std::vector<int>{3277700, 200}));
  // The bar follows changes of the menu.
  frame.menu()->subMenu(0)->insertCommand(-1, 32772, "Animation Effect(&A)");
  // The QMenuBar pointer was fetched before the insertion, so the same bar has to show the new
  // item.
  EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 4);
  frame.recalcLayout();
  EXPECT_EQ(frame.rect().width(), view.rect().width());
  // The view fills the frame's width but is shorter, as the menu bar takes part of the height.
  EXPECT_GT(frame.rect().height(), view.rect().height());
  EXPECT_EQ(frame.rect().left, -2048);
}

}  // namespace
}  // namespace qrv::framework::testing
