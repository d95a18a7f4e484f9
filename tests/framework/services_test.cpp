// Message boxes, the notification area, pop-up menus, the canvas and the runner's options.

#include "framework_fixture.h"

#include "framework/canvas.h"
#include "framework/font_faces.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/notify_area.h"
#include "framework/runner_options.h"
#include "platform/thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <tuple>

namespace qrv::framework::testing {
namespace {

// Drives the framework's services through their public calls and compares the outcome with return
// values, trace lines, window messages or drawn pixels. The message box, tray and menu tests work
// on the fixture's app_, where a posted message or a timer is handled once a test runs the loop,
// so runFor separates the cause from the effect. Boxes and pop-up menus take their answers from
// scripted objects, which the test must install before the call that asks. The canvas, font and
// option tests need no fixture and work on small pictures or tables of cases.
class ScriptedAnswers : public MessageBoxAnswers {
 public:
  std::deque<ScriptedAnswer> script;
  std::vector<std::string> asked;
  std::optional<ScriptedAnswer> next(const MessageBoxRequest& box) override {
    // Recorded before the script is looked at, so boxes that fall back to their default button are
    // listed too.
    asked.push_back(box.caption);
    // An empty result makes the box take its default button. The check must come before front(),
    // which is undefined on an empty deque.
    if (script.empty()) return std::nullopt;
    ScriptedAnswer a = script.front();
    script.pop_front();
    return a;
  }
};

class MessageBoxTest : public FrameworkTest {
 protected:
  // The language is passed on to the base so that a derived fixture can choose it; 1033 serves the
  // plain tests.
  explicit MessageBoxTest(uint16_t language = 1033) : FrameworkTest(language) {}
  void SetUp() override {
    FrameworkTest::SetUp();
    // The box service is given a pointer, so a script assigned later in a test still reaches the
    // next box.
    app_->messageBoxes().setAnswers(&answers_);
  }
  ScriptedAnswers answers_;
};

TEST_F(MessageBoxTest, ScriptedAnswersThenDefaultButtonsAllTraced) {
  const std::string caption = "Quorvane (3.0107.0216.01)";
  // Two answers for four boxes: No suits the first, Yes is used up by the second, which has just
  // an OK button, and the last two find the script empty.
  answers_.script = {{kIdNo, 0}, {kIdYes, 0}};
  EXPECT_EQ(app_->messageBoxes().show(0, "Delete the profile?", caption, kMbYesNo | kMbIconQuestion), kIdNo);
  // A scripted answer the box does not offer gives way to the default button.
  EXPECT_EQ(app_->messageBoxes().show(0, "Failed to intialize driver\nPlease Reinstall Quorvane", caption,
                                      kMbOk | kMbIconStop),
            kIdOk);
  // No is the second button of a Yes/No box, so kMbDefButton2 turns the default from Yes to No.
  EXPECT_EQ(app_->messageBoxes().show(0, "Second?", caption, kMbYesNo | kMbIconQuestion | kMbDefButton2), kIdNo);
  // Flags that name no button set give a box with OK alone.
  EXPECT_EQ(app_->messageBoxes().show(0, "Note", "c", kMbIconExclamation), kIdOk);
  // The line break inside the second text is traced as a backslash and n, which keeps one box on
  // one trace line.
  EXPECT_EQ(traced("msgbox"),
            (std::vector<std::string>{
                "msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=question buttons=yesno text=\"Delete the profile?\" answer=No",
                "msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=stop buttons=ok text=\"Failed to intialize "
                "driver\\nPlease Reinstall Quorvane\" answer=OK (scripted Yes not offered)",
                "msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=question buttons=yesno text=\"Second?\" answer=No (default)",
                "msgbox: caption=\"c\" icon=exclamation buttons=ok text=\"Note\" answer=OK (default)",
            }));
  EXPECT_EQ(app_->messageBoxes().count(), 4);
}

TEST_F(MessageBoxTest, AnOpenBoxKeepsTheLoopRunningAndAWorkerWaitsForIt) {
  auto w = makeTopLevel(*app_, "Owner", "o");
  w->show(ShowCommand::Normal);
  int ticks = 0;
  bool ownerEnabledDuringBox = true;
  // The handler runs on the loop while the box is open. The flag starts true and drops for good at
  // the first tick that finds the owner disabled.
  w->setHandler(kWmTimer, [&](WParam, LParam) {
    ++ticks;
    ownerEnabledDuringBox = ownerEnabledDuringBox && w->enabled();
    return LResult{0};
  });
  w->setTimer(1, 100);
  // The second number is the delay in milliseconds before the answer is given, so the box stays
  // open for a second of clock time.
  answers_.script = {{kIdYes, 1000}};
  int answer = 0;
  // Taken before the worker starts, so the worker passes on a plain handle and does not touch the
  // window object.
  const WindowHandle owner = w->handle();
  // show blocks the worker until the box is answered, while the main thread goes on in runFor
  // below.
  auto worker = platform::Thread::start(clock_, "worker", [&] {
    answer = app_->messageBoxes().show(owner, "Apply?", "Quorvane", kMbYesNo | kMbIconQuestion);
  });
  const uint64_t start = clock_.monotonicMs();
  // This must run past the answer at 1000 ms. A timer of 100 ms fires 15 times in 1500 ms, which
  // is possible only if the box held none of the ticks back.
  app_->runFor(1500);
  // A wait of 0 demands that the worker has already finished. After the join, answer can be read
  // without a race.
  ASSERT_TRUE(worker->join(0));
  EXPECT_EQ(answer, kIdYes);
  EXPECT_EQ(ticks, 15);  // the box did not stop the timers
  EXPECT_FALSE(ownerEnabledDuringBox);
  EXPECT_TRUE(w->enabled());
  const std::vector<std::string> lines = trace_.lines();
  ASSERT_FALSE(lines.empty());
  // A trace line starts with the time in seconds, padded to 12 characters, then the channel. The
  // box is traced at 1.000, when it is answered, not when it opens.
  EXPECT_EQ(lines.back().substr(0, 20), "       1.000 msgbox:");
  (void)start;
}

// The buttons of an open box, read off the box on the screen while the loop runs.
struct BoxLabelCase {
  uint16_t language;
  uint32_t flags;
  // Compared after sorting, so the order given here does not matter.
  std::vector<std::string> labels;
};

class MessageBoxLabelTest : public MessageBoxTest, public ::testing::WithParamInterface<BoxLabelCase> {
 public:
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already
  // supply the language to the base constructor.
  MessageBoxLabelTest() : MessageBoxTest(GetParam().language) {}
};

// GoogleTest finds this by argument-dependent lookup and prints the case as, for example, 1042/0
// style text instead of raw bytes. It has to stay in the namespace of BoxLabelCase.
void PrintTo(const BoxLabelCase& c, std::ostream* os) { *os << c.language << "/" << c.flags; }

TEST_P(MessageBoxLabelTest, StandardButtonsFollowTheInterfaceLanguage) {
  // The delay of 100 ms leaves the box on the screen long enough for the timer below to read it.
  // Which answer it gets is of no concern here.
  answers_.script = {{kIdOk, 100}};
  std::vector<std::string> seen;
  // Queued before show is called, since show does not return until the box is answered; the timer
  // fires from the loop that runs meanwhile. The references it captures stay valid because the
  // test function is still active.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // Other top-level widgets, and boxes that exist but are not on the screen, would add labels
      // that do not belong to this case.
      if (box == nullptr || !box->isVisible()) continue;
      for (QAbstractButton* b : box->buttons()) seen.push_back(b->text().toStdString());
    }
  });
  app_->messageBoxes().show(0, "text", "caption", GetParam().flags);
  // Both lists are sorted because the order in which Qt returns the buttons is not what is tested.
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> expected = GetParam().labels;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, MessageBoxLabelTest,
                         ::testing::Values(BoxLabelCase{1042, kMbOk, {"확인"}},
                                           BoxLabelCase{1042, kMbYesNo, {"예", "아니요"}},
                                           BoxLabelCase{1033, kMbOk, {"OK"}},
                                           BoxLabelCase{1033, kMbYesNo, {"Yes", "No"}}));

TEST(StandardButtonText, EveryStandardButtonHasBothLabels) {
  const std::vector<std::tuple<int, std::string, std::string>> table = {
      {kIdOk, "확인", "OK"},          {kIdCancel, "취소", "Cancel"}, {kIdAbort, "중단", "Abort"},
      {kIdRetry, "다시 시도", "Retry"}, {kIdIgnore, "무시", "Ignore"}, {kIdYes, "예", "Yes"},
      {kIdNo, "아니요", "No"},
  };
  // The same call with 1042 and 1033 must give the Korean and the English label; the id is printed
  // to name the failing row.
  for (const auto& [id, korean, english] : table) {
    EXPECT_EQ(standardButtonText(id, 1042), korean) << id;
    EXPECT_EQ(standardButtonText(id, 1033), english) << id;
  }
  EXPECT_STREQ(standardButtonText(99, 1042), "");
}

// Builds a partial change: window and id select the record, and flags say which of its fields the
// change applies to. The caller fills in those fields and the others keep their defaults.
TrayRecord trayChange(WindowHandle window, uint32_t id, uint32_t flags) {
  TrayRecord r;
  r.window = window;
  r.id = id;
  r.flags = flags;
  return r;
}

// The record behaves the same whether or not the desktop has a tray; under the offscreen
// platform there is none, so Qt's tray icon is not used in either case.
void exerciseTrayRecord(Application& app, platform::Trace& trace) {
  NotifyArea& tray = app.notifyArea();
  auto hidden = makeTopLevel(app, "TrayWindow", "");
  std::vector<std::pair<WParam, LParam>> callbacks;
  // The window picks its own message number. The tray then sends the icon's id as the first
  // parameter and the mouse message as the second.
  hidden->setHandler(kWmUser + 3, [&](WParam wp, LParam lp) {
    callbacks.emplace_back(wp, lp);
    return LResult{0};
  });
  TrayRecord r;
  r.window = hidden->handle();
  r.id = 164;
  r.flags = kNifMessage | kNifIcon | kNifTip;
  r.callbackMessage = kWmUser + 3;
  r.icon = 930;
  r.tip = "Quorvane";
  ASSERT_TRUE(tray.add(r));
  EXPECT_FALSE(tray.add(r));  // already there
  TrayRecord tip = trayChange(r.window, 164, kNifTip);
  tip.tip = std::string(120, 'x') + "가나다";  // 129 bytes: cut to 127 before the last syllable
  ASSERT_TRUE(tray.modify(tip));
  TrayRecord icon = trayChange(r.window, 164, kNifIcon);
  icon.icon = 931;
  // The flags name the icon alone, so this text must be ignored; the tip checked below would show
  // it otherwise.
  icon.tip = "not applied";
  ASSERT_TRUE(tray.modify(icon));
  TrayRecord balloon = trayChange(r.window, 164, kNifInfo);
  balloon.balloonTitle = "Quorvane";
  balloon.balloonText = "Profile applied";
  balloon.balloonTimeoutMs = 10000;
  balloon.balloonIcon = 1;
  ASSERT_TRUE(tray.modify(balloon));
  // The result is a copy of the merged record, so it stays usable after the shell restart has
  // emptied the list.
  std::optional<TrayRecord> now = tray.find(r.window, 164);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->icon, 931);
  // Each syllable takes three bytes in UTF-8: 120 + 2 * 3 = 126 fits into 127, and a third would
  // need 129. Cutting at exactly 127 bytes would leave a broken character.
  EXPECT_EQ(now->tip, std::string(120, 'x') + "가나");
  EXPECT_EQ(now->callbackMessage, kWmUser + 3);
  EXPECT_EQ(now->balloonText, "Profile applied");

  EXPECT_TRUE(tray.click(r.window, 164, kWmRButtonUp));
  EXPECT_FALSE(tray.click(r.window, 165, kWmRButtonUp));
  // click only posts the callback, so the loop must run before the window sees it. The click on id
  // 165 found no icon and adds no entry.
  app.runFor(1);
  EXPECT_EQ(callbacks, (std::vector<std::pair<WParam, LParam>>{{164, kWmRButtonUp}}));

  // The shell restarts: the icon is gone until the window adds it again.
  const uint32_t created = tray.taskbarCreatedMessage();
  // Registering the same name again yields the same number, which is how a window gets to know
  // this message.
  EXPECT_EQ(created, app.registerMessage("TaskbarCreated"));
  hidden->setHandler(created, [&](WParam, LParam) {
    TrayRecord again = *now;
    // The flags are set anew so that the icon, tip and callback are restored but the old balloon
    // is not shown again.
    again.flags = kNifMessage | kNifIcon | kNifTip;
    tray.add(again);
    return LResult{0};
  });
  // The records vanish at once, while the message to the window waits for the loop. That is why
  // the list is empty here and filled after runFor.
  tray.restartShell();
  EXPECT_TRUE(tray.records().empty());
  app.runFor(1);
  ASSERT_EQ(tray.records().size(), 1u);
  // The icon set last, 931, comes back rather than the 930 of the first add.
  EXPECT_EQ(tray.records()[0].icon, 931);
  EXPECT_TRUE(tray.remove(r.window, 164));
  EXPECT_FALSE(tray.remove(r.window, 164));
  EXPECT_FALSE(tray.modify(icon));

  const std::string longTip = std::string(120, 'x') + "가나";
  // Refused calls leave no line: the second add, the second remove and the modify after it are
  // absent. A balloon change writes two lines, a modify without fields and the balloon itself.
  EXPECT_EQ(trace.channel("tray"), (std::vector<std::string>{
                                       "tray: add id=164 icon=930 tip=\"Quorvane\"",
                                       "tray: modify id=164 tip=\"" + longTip + "\"",
                                       "tray: modify id=164 icon=931",
                                       "tray: modify id=164",
                                       "tray: balloon id=164 title=\"Quorvane\" text=\"Profile applied\" timeout=10000 icon=1",
                                       "tray: taskbar re-created",
                                       "tray: add id=164 icon=931 tip=\"" + longTip + "\"",
                                       "tray: delete id=164",
                                   }));
}

class TrayWithoutTrayTest : public FrameworkTest {};
class TrayWithTrayTest : public FrameworkTest {
 protected:
  // The second argument asks the fixture for a real tray.
  TrayWithTrayTest() : FrameworkTest(1033, true) {}
};

TEST_F(TrayWithoutTrayTest, RecordIsKeptAndTraced) {
  EXPECT_FALSE(app_->notifyArea().visibleInTray());
  exerciseTrayRecord(*app_, trace_);
}

TEST_F(TrayWithTrayTest, RecordIsKeptAndTracedWhenATrayIsAskedFor) {
  // No tray exists on the offscreen platform, so asking for one falls back to the record.
  EXPECT_FALSE(app_->notifyArea().visibleInTray());
  exerciseTrayRecord(*app_, trace_);
}

TEST_F(TrayWithoutTrayTest, ARefusingShellFailsTheAdd) {
  app_->notifyArea().setAccepting(false);
  TrayRecord r;
  r.window = 1;
  r.id = 165;
  r.flags = kNifIcon;
  EXPECT_FALSE(app_->notifyArea().add(r));
  // A refused add must not leave a record behind.
  EXPECT_TRUE(app_->notifyArea().records().empty());
}

class MenuTrackTest : public FrameworkTest {};

TEST_F(MenuTrackTest, APopupChosenByTheScriptPostsItsCommandToTheOwner) {
  class Pick : public MenuChooser {
   public:
    std::string seen;
    // Takes the place of the user: it notes what the menu offers and picks command 32776.
    int choose(const Menu& popup) override {
      seen = popup.describe();
      return 32776;
    }
  } pick;
  app_->menus().setChooser(&pick);
  auto owner = makeTopLevel(*app_, "Owner", "Quorvane");
  std::vector<int> commands;
  owner->setHandler(kWmCommand, [&](WParam wp, LParam) {
    // The command number is in the low word of the first parameter.
    commands.push_back(loWord(wp));
    return LResult{0};
  });
  auto menu = Menu::fromItems({{MenuItemTemplate::Kind::Command, 57664, "About Quorvane(&A)", false, false, {}},
                               {MenuItemTemplate::Kind::Separator, 0, "", false, false, {}},
                               {MenuItemTemplate::Kind::Command, 32776, "Open Quorvane(&O)", false, false, {}},
                               {MenuItemTemplate::Kind::Command, 32775, "", false, false, {}}});
  // The last item is created without a label and gets it here by command number, before the menu
  // is shown. The description below therefore ends with the new text.
  menu->setTextByCommand(32775, "Deactivate Quorvane(&S)");
  // The choice is returned to the caller and also posted to the owner as kWmCommand, so code that
  // handles both would act twice.
  EXPECT_EQ(app_->menus().trackPopup(*menu, Point{500, 700}, *owner), 32776);
  EXPECT_TRUE(commands.empty());  // posted, not sent
  app_->runFor(1);
  EXPECT_EQ(commands, (std::vector<int>{32776}));
  EXPECT_EQ(pick.seen, "About Quorvane(&A)=57664, -, Open Quorvane(&O)=32776, Deactivate Quorvane(&S)=32775");
  // The contents are traced before the choice, so both lines together tell what was offered and
  // what was taken.
  EXPECT_EQ(traced("menu"), (std::vector<std::string>{"menu: popup " + pick.seen, "menu: chosen 32776"}));
}

TEST(CanvasTest, BitmapPartsLeaveTheTransparentColourOut) {
  QImage source(4, 2, QImage::Format_ARGB32);
  source.fill(Qt::white);
  source.setPixel(1, 0, qRgb(10, 20, 30));
  source.setPixel(3, 1, qRgb(40, 50, 60));
  // The blue ground tells the two outcomes apart: blue means a source pixel was skipped, white
  // that it was copied.
  MemoryPicture target(4, 2, Rgb{0, 0, 255});
  target.canvas().bitmap(0, 0, source, Rect{0, 0, 2, 2}, Rgb{255, 255, 255});
  // Right and bottom are exclusive, so this part covers source columns 2 and 3 and lands on target
  // columns 2 and 3.
  target.canvas().bitmap(2, 0, source, Rect{2, 0, 4, 2}, std::nullopt);
  const QImage& out = target.image();
  EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(0, 0, 255));    // white left out
  EXPECT_EQ(QColor(out.pixel(1, 0)), QColor(10, 20, 30));
  EXPECT_EQ(QColor(out.pixel(2, 0)), QColor(255, 255, 255));  // no transparent colour: copied
  EXPECT_EQ(QColor(out.pixel(3, 1)), QColor(40, 50, 60));
}

TEST(CanvasTest, FramedPanelLinesAndRoundedRectangle) {
  MemoryPicture picture(40, 30, Rgb{236, 233, 216});
  Canvas& c = picture.canvas();
  // The right edge 32 and bottom edge 22 are exclusive, so the outline's last pixel is at 31, 21.
  c.rectangle(Rect{8, 8, 32, 22}, Rgb{145, 155, 156}, Rgb{252, 251, 253});
  c.moveTo(32, 8);
  // The line runs down column 32, directly beside the panel, and so leaves its outline untouched.
  // It covers rows 8 to 21.
  c.lineTo(32, 22, Rgb{208, 206, 191});
  // Without a fill colour just the frame is drawn, so the panel beneath it survives.
  c.roundRect(Rect{0, 0, 40, 30}, 9, 9, Rgb{1, 2, 3}, std::nullopt);
  const QImage& out = picture.image();
  EXPECT_EQ(QColor(out.pixel(8, 8)), QColor(145, 155, 156));     // panel outline
  EXPECT_EQ(QColor(out.pixel(31, 21)), QColor(145, 155, 156));   // last pixel inside the rectangle
  EXPECT_EQ(QColor(out.pixel(20, 15)), QColor(252, 251, 253));   // panel fill
  EXPECT_EQ(QColor(out.pixel(32, 21)), QColor(208, 206, 191));   // the line...
  EXPECT_EQ(QColor(out.pixel(32, 22)), QColor(236, 233, 216));   // ...without its end point
  EXPECT_EQ(QColor(out.pixel(20, 0)), QColor(1, 2, 3));          // rounded frame edge
  EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(236, 233, 216));     // the corner is rounded off
}

TEST(CanvasTest, TextMeasuresAndEllipsisCutsToTheBox) {
  // Qt needs an application object before fonts can be measured, and this test has no fixture to
  // create one.
  qtApp();
  const FontChoice font{"Tahoma", 13, 700, false};
  const Rect full = Canvas::measure("Wireless LAN Mini Card 54g Network Connection", font);
  // The limits are loose because the width depends on the installed fonts. Above 200 is enough to
  // prove that the text cannot fit into the box of 120 drawn below.
  EXPECT_GT(full.width(), 200);
  EXPECT_GT(full.height(), 10);
  MemoryPicture picture(120, 20, Rgb{255, 255, 255});
  picture.canvas().text(Rect{0, 0, 120, 20}, "Wireless LAN Mini Card 54g Network Connection", font,
                        Rgb{0, 0, 0}, kDtSingleLine | kDtVCenter | kDtEndEllipsis | kDtNoPrefix);
  const QImage& out = picture.image();
  int inked = 0;
  for (int x = 0; x < out.width(); ++x) {
    // The comparison adds 1 for a dark pixel and 0 for a light one, so inked counts the pixels
    // that text has covered on the white ground.
    for (int y = 0; y < out.height(); ++y) inked += QColor(out.pixel(x, y)).lightness() < 128;
  }
  EXPECT_GT(inked, 20);
  const Rect korean = Canvas::measure("무선 네트워크", FontChoice{"굴림", 12, 400, false});
  EXPECT_GT(korean.width(), 40);
}

TEST(FontFacesTest, NamedFacesMapToInstalledOnesAndTheCondensedCutIsLaidOutByThePlainOne) {
  // What is installed, as sets of faces; the program's own faces are never among them.
  const std::vector<std::string> full = {"DejaVu Sans Condensed", "DejaVu Sans", "NanumGothic", "Liberation Sans"};
  const std::vector<std::string> core = {"DejaVu Sans", "NanumGothic"};
  struct Case {
    const char* face;
    const std::vector<std::string>* installed;
    // The face the text is drawn with.
    const char* drawn;
    // The face whose measurements place the text; it differs from the drawn one for the condensed
    // cut.
    const char* laidOut;
  };
  const Case cases[] = {
      {"Tahoma", &full, "DejaVu Sans Condensed", "DejaVu Sans"},
      {"MS Sans Serif", &full, "DejaVu Sans Condensed", "DejaVu Sans"},
      {"", &full, "DejaVu Sans Condensed", "DejaVu Sans"},
      {"Tahoma", &core, "DejaVu Sans", "DejaVu Sans"},
      {"", &core, "DejaVu Sans", "DejaVu Sans"},
      {"굴림", &full, "NanumGothic", "NanumGothic"},
      {"돋움", &core, "NanumGothic", "NanumGothic"},
      {"Liberation Sans", &full, "Liberation Sans", "Liberation Sans"},
      {"Liberation Sans", &core, "DejaVu Sans", "DejaVu Sans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + (c.installed == &full ? " (all faces)" : " (core faces)"));
    // The resolver learns what is installed through this predicate, so the result does not depend
    // on the fonts of the machine running the test.
    const auto installed = [&c](std::string_view face) {
      return std::find(c.installed->begin(), c.installed->end(), face) != c.installed->end();
    };
    // Tahoma becomes the condensed face where that is installed and the plain one in the core set.
    // A face that is itself installed, such as Liberation Sans, is kept.
    const std::string drawn = FontFaces::resolve(c.face, installed);
    EXPECT_EQ(drawn, c.drawn);
    // The layout face is derived from the resolved face, not from the name asked for.
    EXPECT_EQ(FontFaces::layoutFace(drawn), c.laidOut);
  }
}

TEST(RunnerOptionsTest, TakesItsOptionsAndLeavesTheProgramsArguments) {
  // Writable arrays, because argv is an array of char pointers. Values are given both ways, as the
  // next argument and after an equals sign.
  char a0[] = "quorvane", a1[] = "--headless", a2[] = "--scenario", a3[] = "s.toml", a4[] = "-aUtOsTaRtFrOmReG",
       a5[] = "--until=10.5", a6[] = "--trace", a7[] = "--machine", a8[] = "/tmp/m", a9[] = "--screenshots=shots",
       a10[] = "rest";
  char* argv[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, nullptr};
  int argc = 11;
  RunnerOptions o;
  std::string error;
  ASSERT_TRUE(takeRunnerOptions(argc, argv, &o, &error)) << error;
  // Eight of the eleven arguments go: four that stand alone and two options with a separate value
  // each. The program name and two arguments remain, moved together in their old order.
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], "quorvane");
  EXPECT_STREQ(argv[1], "-aUtOsTaRtFrOmReG");
  EXPECT_STREQ(argv[2], "rest");
  // The closing null pointer moves with the arguments, so argv[argc] is still null.
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.trace);
  EXPECT_EQ(o.scenario, "s.toml");
  EXPECT_EQ(o.machineDir, "/tmp/m");
  EXPECT_EQ(o.screenshotsDir, "shots");
  EXPECT_EQ(o.untilSeconds, std::optional<double>(10.5));
}

TEST(RunnerOptionsTest, UnknownOptionsAndMissingValuesFailAndLeaveTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"q", "--until"}, "--until needs a value"},
      {{"q", "--until", "soon"}, "--until needs a number of seconds, not 'soon'"},
      {{"q", "--until=-1"}, "--until needs a number of seconds, not '-1'"},
      {{"q", "--scenario="}, "--scenario needs a value"},
      {{"q", "--machine"}, "--machine needs a value"},
      // The next option is never taken for a value.
      {{"q", "--scenario", "--headless"}, "--scenario needs a value"},
      {{"q", "--screenshots", "-aUtOsTaRtFrOmReG"}, "--screenshots needs a value"},
      // Look-alikes and misspellings are refused, not handed to the program.
      {{"q", "--headlessly"}, "unknown option '--headlessly'"},
      {{"q", "--traced=1", "--headless"}, "unknown option '--traced'"},
      {{"q", "--trace=yes"}, "--trace takes no value"},
  };
  for (const Case& c : cases) {
    // A copy, since the case is const and argv needs writable text. The pointers taken below stay
    // valid as long as storage is not resized.
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The closing null is not counted.
    int argc = static_cast<int>(storage.size());
    RunnerOptions o;
    std::string error;
    EXPECT_FALSE(takeRunnerOptions(argc, argv.data(), &o, &error)) << c.args.back();
    EXPECT_EQ(error, c.error);
    // A failure leaves the count alone even where a valid option is present, as in the case with
    // --headless after --traced=1.
    EXPECT_EQ(argc, static_cast<int>(storage.size()));
  }
}

TEST(RunnerOptionsTest, ArgumentsNotLikeOptionsAndAllAfterADoubleDashAreTheProgramsAlone) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> program;  // what is left for the program, argv[0] first
    bool help = false;
    bool version = false;
    std::string scenario;
  };
  // A value after an equals sign may start with a dash, while a separate one may not. The first
  // double dash is dropped and ends the options, so the later one stays with the program. A single
  // dash does not make -headless an option.
  const Case cases[] = {
      {{"q", "-aUtOsTaRtFrOmReG", "-headless", "plain"}, {"q", "-aUtOsTaRtFrOmReG", "-headless", "plain"}, false, false, ""},
      {{"q", "--scenario=-odd.toml", "x"}, {"q", "x"}, false, false, "-odd.toml"},
      {{"q", "--trace", "--", "--until", "soon", "--"}, {"q", "--until", "soon", "--"}, false, false, ""},
      {{"q", "--help"}, {"q"}, true, false, ""},
      {{"q", "-h", "--version"}, {"q"}, true, true, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    RunnerOptions o;
    std::string error;
    ASSERT_TRUE(takeRunnerOptions(argc, argv.data(), &o, &error)) << error;
    EXPECT_EQ(std::vector<std::string>(argv.data(), argv.data() + argc), c.program) << c.args[1];
    EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    EXPECT_EQ(o.help, c.help) << c.args[1];
    EXPECT_EQ(o.version, c.version) << c.args[1];
    EXPECT_EQ(o.scenario, c.scenario) << c.args[1];
    // In the double dash case --until soon belongs to the program; read as an option it would have
    // been an error.
    EXPECT_FALSE(o.untilSeconds) << c.args[1];
  }
}

}  // namespace
}  // namespace qrv::framework::testing
