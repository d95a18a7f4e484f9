// Start-up and shutdown as a user meets them, on the simulated notebook and virtual time.

#include "tests/app/startup_fixture.h"

#include "framework/menu.h"
#include "platform/instance_channel.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

using namespace qrv::framework;
using qrv::ui::kCmdExit;

// Starts the whole program on a simulated notebook and judges it by its trace channels, windows,
// options and driver state. The text given to notebook() sets up the machine and the driver, and
// timeline entries make things happen at a set virtual time, which passes as runFor is called.
// Messages that are sent take effect before the call returns, while posted ones and tray clicks
// need a runFor first. Tables whose rows need another notebook or command line call restart()
// before start(). This caption is what the tray tip and the message boxes are compared with.
constexpr const char* kTitleCaption = "Quorvane (3.0107.0216.01)";

TEST_F(StartupTest, AdministratorStartsDriverTrayAndShowsTheFrameCentred) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  const std::vector<std::string> tray = traced("tray");
  // The lines between the second and the last are left open, so the test needs at least three and
  // takes the final tip from back().
  ASSERT_GE(tray.size(), 3u);
  EXPECT_EQ(tray[0], "tray: add id=167 icon=129 tip=\"Quorvane\"");
  EXPECT_EQ(tray[1], "tray: modify id=167 tip=\"Quorvane \\n: Initializing\"");
  EXPECT_EQ(tray.back(), std::string("tray: modify id=167 tip=\"") + kTitleCaption + "\"");
  EXPECT_TRUE(tracedContains("driver", "open"));
  CMainFrame* frame = program_->frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->visible());
  const Rect r = frame->rect();
  // The simulated screen is 1024 by 768. A frame 600 wide, for example, must start at (1024 - 600)
  // / 2 = 212.
  EXPECT_EQ(r.left, (1024 - r.width()) / 2);
  EXPECT_EQ(r.top, (768 - r.height()) / 2);
  EXPECT_EQ(program_->view()->templateId(), 192);
  EXPECT_EQ(program_->frame()->iconId(), 129);
  // The run event is set while the program may work with the driver; the restricted-user and
  // session-lock tests expect it clear.
  EXPECT_TRUE(program_->view()->runEvent().isSet());
  // No style bit outside kStyleMask may be set.
  EXPECT_EQ(frame->style() & ~CMainFrame::kStyleMask, 0u) << "no maximise, sizing border or scroll bars";
}

TEST_F(StartupTest, PagesAreCreatedInOrderWithTheirPaneIdsAndClasses) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  struct Expect {
    // The key finds the page in the program, pane is its window id and templ the dialog template
    // it is built from.
    int key, pane, templ;
    const char* cls;
  } pages[] = {{103, 0xE901, 196, "QRV3Wireless"}, {104, 0xE902, 195, "QRV3TcpIp"},
               {185, 0xE903, 194, "QRV3Option"},   {187, 0xE904, 193, "QRV3NoDevs"}};
  for (const auto& p : pages) {
    ui::Page* page = program_->page(p.key);
    ASSERT_NE(page, nullptr) << p.key;
    EXPECT_EQ(page->id(), p.pane);
    EXPECT_EQ(page->templateId(), p.templ);
    EXPECT_EQ(page->className(), p.cls);
    EXPECT_FALSE(page->visible());
  }
  // The view's id comes right before those of the pages, which run from 0xE901 to 0xE904.
  EXPECT_EQ(program_->view()->id(), 0xE900);
}

TEST_F(StartupTest, KoreanLocaleTakesTheKoreanResources) {
  // The locale alone switches the language: the fixture loads Korean resources for 1042. Template,
  // frame icon and tray id all differ from the English ones (101, 128 and 164 against 192, 129 and
  // 167).
  ASSERT_EQ(start(notebook("locale = 1042")), StartResult::running);
  EXPECT_EQ(program_->view()->templateId(), 101);
  EXPECT_EQ(program_->frame()->iconId(), 128);
  EXPECT_EQ(traced("tray").front(), "tray: add id=164 icon=128 tip=\"Quorvane\"");
  Menu* bar = program_->frame()->menu();
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(bar->describe().find("옵션(&O)"), std::string::npos) << bar->describe();
  // The second tray line is the one that says "Initializing" in English.
  EXPECT_NE(traced("tray")[1].find("초기화 중입니다"), std::string::npos);
}

TEST_F(StartupTest, AutostartFlagIsACaseSensitiveSubstring) {
  // The flag counts anywhere in the command line, even inside a longer word as in the second row,
  // but its letters must match in case; the last two rows differ in case alone and the frame is
  // shown.
  struct Case {
    const char* commandLine;
    bool shown;
  } cases[] = {{"quorvane -aUtOsTaRtFrOmReG", false},
               {"quorvane x-aUtOsTaRtFrOmReGy", false},
               {"quorvane -autostartfromreg", true},
               {"quorvane -AUTOSTARTFROMREG", true}};
  for (const auto& c : cases) {
    // Gives each row a new machine directory and an empty resource table, so nothing stored by the
    // row before can change this start.
    restart();
    ASSERT_EQ(start(notebook(), c.commandLine), StartResult::running) << c.commandLine;
    EXPECT_EQ(program_->frame()->visible(), c.shown) << c.commandLine;
    if (!c.shown) {
      // A hidden start parks the frame far left of the screen. Code that shows it later has to
      // move it back first.
      EXPECT_EQ(program_->frame()->rect().left, -2048);
    }
  }
}

TEST_F(StartupTest, RestrictedUserGetsOnlyTheTrayAndNoDriverEvenWhenItIsMissing) {
  // With an administrator, "installed = false" makes start-up fail; here it must go unnoticed,
  // because the driver is not touched at all.
  ASSERT_EQ(start(notebook("admin = false", "installed = false")), StartResult::running);
  EXPECT_TRUE(traced("msgbox").empty()) << "no driver error for a restricted user";
  EXPECT_FALSE(tracedContains("driver", "open"));
  const std::vector<std::string> tray = traced("tray");
  EXPECT_EQ(tray.front(), "tray: add id=166 icon=129 tip=\"Quorvane\"");
  // The record holds the icon's present state, so it shows 173, while the first trace line still
  // has the 129 it was added with.
  EXPECT_EQ(program_->tray()->record().icon, 173);
  // The tip itself has a real line break here; the trace lines write a break as a backslash and an
  // n.
  EXPECT_EQ(program_->tray()->record().tip, "Quorvane (3.0107.0216.01)\nCan't use in restrict user");
  EXPECT_FALSE(program_->frame()->visible());
  EXPECT_FALSE(program_->view()->runEvent().isSet());

  // A left click says why and never shows the window.
  const TrayRecord r = program_->tray()->record();
  // The click is aimed with the window and id the icon was registered with, and its message is
  // handled in the run that follows.
  ASSERT_TRUE(app_->notifyArea().click(r.window, r.id, kWmLButtonDown));
  runFor(10);
  // Comparing the whole channel proves there was exactly one box. No answer is queued, so the
  // default button answers it.
  EXPECT_EQ(traced("msgbox"),
            std::vector<std::string>{std::string("msgbox: caption=\"") + kTitleCaption +
                                     "\" icon=exclamation buttons=ok text=\"Disabled with restricted user\" "
                                     "answer=OK (default)"});
  EXPECT_FALSE(program_->frame()->visible());
  // A right click offers About and Exit only.
  ASSERT_TRUE(app_->notifyArea().click(r.window, r.id, kWmRButtonUp));
  runFor(10);
  ASSERT_FALSE(traced("menu").empty());
  // A "-" is a separator, and the number after "=" is the command id. The Open and Activate or
  // Deactivate entries of the full menu are absent.
  EXPECT_EQ(traced("menu").front(), "menu: popup About Quorvane(&A)=57664, -, Exit(&X)=32773");
}

TEST_F(StartupTest, DriverFailuresStopStartUpWithTheirMessage) {
  struct Case {
    // The body of the notebook's driver section: one row has no driver, the other has one of the
    // wrong version.
    const char* driver;
    const char* text;
  } cases[] = {{"installed = false", "Failed to intialize driver\\nPlease Reinstall Quorvane"},
               {"version = \"3.01\"", "Illegal Driver Version\\nReinstall Quorvane"}};
  for (const auto& c : cases) {
    restart();
    EXPECT_EQ(start(notebook("", c.driver)), StartResult::failed) << c.driver;
    const std::vector<std::string> boxes = traced("msgbox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), std::string("msgbox: caption=\"") + kTitleCaption + "\" icon=stop buttons=ok text=\"" +
                                c.text + "\" answer=OK (default)");
    // The frame object already exists when start-up fails, so it can be asked; it is just not
    // visible.
    EXPECT_FALSE(program_->frame()->visible()) << "no window is shown";
  }
}

TEST_F(StartupTest, DriverInstalledButNotStartedIsStartedThenOpened) {
  // An installed driver that is merely stopped is no error: start-up starts it and shows no
  // message, unlike a driver that is not installed.
  ASSERT_EQ(start(notebook("", "started = false")), StartResult::running);
  EXPECT_TRUE(traced("msgbox").empty());
  EXPECT_TRUE(program_->driver().isOpen());
}

TEST_F(StartupTest, SessionLockClosesTheDriverAndUnlockReopensIt) {
  // Reopening takes both an unlocked session and a connected console. The first lock and unlock
  // has the console all along; in the second the console goes at 3 s and comes back at 5 s, so the
  // unlock at 4 s must not reopen the driver.
  ASSERT_EQ(start(notebook("", "",
                           timelineAt(1000, "lock") + timelineAt(2000, "unlock") +
                               timelineAt(3000, "console_disconnect") + timelineAt(3100, "lock") +
                               timelineAt(4000, "unlock") + timelineAt(5000, "console_connect"))),
            StartResult::running);
  ui::CQRV3View& view = *program_->view();
  // At 1.5 s the session has been locked for half a second.
  runFor(1500);
  EXPECT_FALSE(program_->driver().isOpen());
  EXPECT_FALSE(view.runEvent().isSet());
  EXPECT_FALSE(view.deviceSelectorEnabled());
  EXPECT_NE(view.controlState(1011).find(" disabled"), std::string::npos) << "the device combo is locked too";
  runFor(1000);  // 2.5 s: unlocked
  EXPECT_TRUE(program_->driver().isOpen());
  EXPECT_TRUE(view.runEvent().isSet());
  EXPECT_EQ(view.controlState(1011).find(" disabled"), std::string::npos);
  runFor(2000);  // 4.5 s: locked after a console disconnect, then unlocked: stays closed
  EXPECT_TRUE(view.consoleDisconnected());
  EXPECT_FALSE(program_->driver().isOpen());
  runFor(1000);  // 5.5 s: the console is back
  EXPECT_TRUE(program_->driver().isOpen());
  EXPECT_TRUE(view.runEvent().isSet());
  // Two closes and two reopens in all: the unlock at 4 s leaves no line, and the second reopening
  // belongs to the console's return at 5 s.
  EXPECT_EQ(traced("driver"), (std::vector<std::string>{"driver: open", "driver: closed (session locked)",
                                                        "driver: reopened", "driver: closed (session locked)",
                                                        "driver: reopened"}));
}

TEST_F(StartupTest, CloseHidesAndTheTraysExitEnds) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  CMainFrame& frame = *program_->frame();
  // Closing just hides the frame. The window has to live on, since the tray shows it again and the
  // Exit command is delivered to it.
  frame.send(kWmClose);
  EXPECT_TRUE(frame.exists());
  EXPECT_FALSE(frame.visible());
  EXPECT_FALSE(app_->quitting());
  // Posted, so the program quits in the run below and not inside this call.
  frame.post(kWmCommand, kCmdExit, 0);
  runFor(10);
  EXPECT_TRUE(app_->quitting());
  EXPECT_EQ(app_->exitCode(), 0);
}

TEST_F(StartupTest, ShutdownSavesTheOptionsAndClosesTheDriver) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  // Changed in memory only; ExitInstance has to write it to the registry.
  program_->options().scheme = 6;
  program_->ExitInstance();
  EXPECT_TRUE(tracedContains("driver", "closed"));
  // A second options object on the same registry reads what was stored, so the value cannot come
  // from the program's own copy.
  common::ProgramOptions reread(*registry_);
  reread.load();
  EXPECT_EQ(reread.scheme, 6);
}

TEST_F(StartupTest, AnimationItemOnlyForAtiOrNvidiaDisplays) {
  struct Case {
    // Becomes the single entry of the notebook's display_devices list; the maker's name in it
    // decides whether the menu has the animation item.
    const char* display;
    const char* optionMenu;
  } cases[] = {
      {"NVIDIA GeForce FX Go5200", "Setting(&S)=32777, Animation Effect(&A)=32772, Close(&C)=57665"},
      {"ATI MOBILITY RADEON 9600", "Setting(&S)=32777, Animation Effect(&A)=32772, Close(&C)=57665"},
      {"Intel(R) 82852/82855 GM/GME Graphics Controller", "Setting(&S)=32777, Close(&C)=57665"},
  };
  for (const auto& c : cases) {
    restart();
    ASSERT_EQ(start(notebook(std::string("display_devices = [\"") + c.display + "\"]")), StartResult::running);
    EXPECT_EQ(program_->frame()->menu()->subMenu(0)->describe(), c.optionMenu) << c.display;
  }
}

TEST_F(StartupTest, AnimationCommandTogglesOptionAndCheckMark) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  // Item 1 is the entry after Setting. The menu pointer is fetched once, so the check mark must
  // change in this same menu.
  Menu* option = program_->frame()->menu()->subMenu(0);
  EXPECT_FALSE(option->item(1)->checked);
  // Sent, so option and check mark have both changed when the call returns. The second send must
  // put both back.
  program_->frame()->send(kWmCommand, ui::kCmdAnimation, 0);
  EXPECT_EQ(program_->options().animateWnd, 1);
  EXPECT_TRUE(option->item(1)->checked);
  program_->frame()->send(kWmCommand, ui::kCmdAnimation, 0);
  EXPECT_EQ(program_->options().animateWnd, 0);
  EXPECT_FALSE(option->item(1)->checked);
}

TEST_F(StartupTest, SecondInstanceBringsAParkedFirstInstanceToTheCentre) {
  ASSERT_EQ(start(notebook(), "quorvane -aUtOsTaRtFrOmReG"), StartResult::running);
  CMainFrame& frame = *program_->frame();
  ASSERT_FALSE(frame.visible());
  ASSERT_EQ(frame.rect().left, -2048);

  // Built on the same application and ports as the first, so its start-up meets the running
  // instance, hands over the request and ends with secondInstance.
  CQRV3App second(*app_, *ports_);
  EXPECT_EQ(second.InitInstance(), StartResult::secondInstance);
  runFor(10);  // the first instance handles the request on its interface thread
  EXPECT_TRUE(frame.visible());
  const Rect r = frame.rect();
  EXPECT_EQ(r.left, (1024 - r.width()) / 2);
  EXPECT_EQ(r.top, (768 - r.height()) / 2);
}

TEST_F(StartupTest, HelpWithoutItsFileSaysSo) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  // No help file was written to the fresh machine directory, so the command ends in a message box
  // instead of a viewer.
  program_->frame()->send(kWmCommand, ui::kCmdHelpFinder, 0);
  ASSERT_FALSE(traced("msgbox").empty());
  EXPECT_NE(traced("msgbox").back().find("text=\"Help file is not found\""), std::string::npos);
}

TEST_F(StartupTest, TrayLeftClickTogglesTheMainWindowAndCentresAParkedOne) {
  ASSERT_EQ(start(notebook(), "quorvane -aUtOsTaRtFrOmReG"), StartResult::running);
  CMainFrame& frame = *program_->frame();
  // Taken once for both clicks, as showing and hiding the frame leaves the icon's window and id
  // alone.
  const TrayRecord r = program_->tray()->record();
  app_->notifyArea().click(r.window, r.id, kWmLButtonDown);
  runFor(10);
  EXPECT_TRUE(frame.visible());
  EXPECT_GE(frame.rect().left, 0) << "centred before it is shown";
  app_->notifyArea().click(r.window, r.id, kWmLButtonDown);
  runFor(10);
  EXPECT_FALSE(frame.visible());
}

TEST_F(StartupTest, TaskbarRecreatedBringsTheIconBackWithItsPictureAndTip) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  // A picture other than start-up's 129, so the line after the shell's restart shows that the
  // present icon is restored and not the first one.
  program_->tray()->SetIcon(171);
  app_->notifyArea().restartShell();
  runFor(10);
  const auto lines = traced("tray");
  EXPECT_EQ(lines.back(), std::string("tray: add id=167 icon=171 tip=\"") + kTitleCaption + "\"");
  // The icon is back once, not a second time beside an old record.
  EXPECT_EQ(app_->notifyArea().records().size(), 1u);
}

}  // namespace
}  // namespace qrv::app::testing

namespace qrv::app::testing {
namespace {

TEST_F(StartupTest, WithoutSessionNotificationsALockLeavesTheDriverOpen) {
  // The lock still happens at 1 s, but the program gets no notice of it and so has no cause to
  // close the driver.
  ASSERT_EQ(start(notebook("session_notifications = false", "", timelineAt(1000, "lock"))),
            StartResult::running);
  runFor(2000);
  EXPECT_TRUE(program_->driver().isOpen());
  EXPECT_TRUE(program_->view()->runEvent().isSet());
}

TEST_F(StartupTest, PowerBroadcastsArePostedOnToTheMainView) {
  ASSERT_EQ(start(notebook("", "", timelineAt(1000, "suspend") + timelineAt(2000, "resume_automatic"))),
            StartResult::running);
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  // Set after start-up but before any virtual time has passed, so the suspend at 1 s is already
  // caught. The first parameter carries the power event's code.
  program_->view()->setHandler(ui::kMsgPowerEvent, [&](framework::WParam w, framework::LParam l) {
    seen.emplace_back(static_cast<uint64_t>(w), static_cast<uint64_t>(l));
    return framework::LResult{1};
  });
  runFor(3000);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, platform::kPbtApmSuspend);
  EXPECT_EQ(seen[1].first, platform::kPbtApmResumeAutomatic);
}

TEST_F(StartupTest, HelpOpensTheViewerAndASecondHelpRestoresIt) {
  {
    // With this file in the machine directory, Help opens the viewer; the test without it gets the
    // message box.
    FILE* f = fopen((dir_->path() + "/QRV_Eng.chm").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("<h1>Quorvane</h1><p>Profiles keep one network's settings.</p>", f);
    fclose(f);
  }
  ASSERT_EQ(start(notebook()), StartResult::running);
  program_->frame()->send(kWmCommand, ui::kCmdHelpFinder, 0);
  Window* help = app_->findWindow("HH Parent", std::string("Quorvane Help"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->visible());
  // Minimised first, so that the second Help has something to restore.
  help->show(ShowCommand::Minimize);
  program_->frame()->send(kWmCommand, ui::kCmdHelpFinder, 0);
  // Searches on from the first viewer, so null means there is no second one.
  EXPECT_EQ(app_->findWindow("HH Parent", std::string("Quorvane Help"), help->handle()), nullptr) << "one viewer";
  EXPECT_EQ(help->placement().showCmd, ShowCommand::Restore);
  EXPECT_TRUE(traced("msgbox").empty());
  // The program's end closes the viewer.
  program_->ExitInstance();
  EXPECT_EQ(app_->findWindow("HH Parent", std::string("Quorvane Help")), nullptr);
}

}  // namespace
}  // namespace qrv::app::testing

namespace qrv::app::testing {
namespace {

TEST_F(StartupTest, TrayMenuNamesTheManagementSwitchByTheOption) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  const TrayRecord r = program_->tray()->record();
  for (int exclusive : {0, 1}) {
    // The option is set directly, and the next right click must already show the matching name:
    // the entry offers the opposite of the present state.
    program_->options().exclusiveMode = static_cast<uint8_t>(exclusive);
    ASSERT_TRUE(app_->notifyArea().click(r.window, r.id, kWmRButtonUp));
    runFor(10);
    // Each right click adds two lines to the channel, so the two pop-ups are at index 0 and 2.
    EXPECT_EQ(traced("menu")[static_cast<size_t>(2 * exclusive)],
              std::string("menu: popup About Quorvane(&A)=57664, -, Open Quorvane(&O)=32776, ") +
                  (exclusive ? "Deactivate Quorvane(&S)" : "Activate Quorvane(&S)") + "=32775, -, Exit(&X)=32773");
  }
  // Choosing Open from the menu shows the frame; choosing the switch flips the option.
  program_->frame()->show(ShowCommand::Hide);
  // The chooser picks this command from the next menu and dismisses later ones once its queue is
  // empty. In the loop above the queue was empty, so those menus changed nothing.
  choices_.queue = {32776};
  app_->notifyArea().click(r.window, r.id, kWmRButtonUp);
  runFor(10);
  EXPECT_TRUE(program_->frame()->visible());
  choices_.queue = {32775};
  app_->notifyArea().click(r.window, r.id, kWmRButtonUp);
  runFor(10);
  // The loop's last pass left the option at 1, so the switch takes it to 0.
  EXPECT_EQ(program_->options().exclusiveMode, 0);
}

TEST_F(StartupTest, AnOldSystemGetsNoTrayIconButTheProgramRuns) {
  // The system version switches the tray off: no line is traced and SetIcon reports false, yet the
  // frame still comes up.
  ASSERT_EQ(start(notebook("os_major = 3")), StartResult::running);
  EXPECT_TRUE(traced("tray").empty());
  EXPECT_FALSE(program_->tray()->enabled());
  EXPECT_FALSE(program_->tray()->SetIcon(171));
  EXPECT_TRUE(program_->frame()->visible());
}

TEST_F(StartupTest, AboutOpensOnceAndClosesWithEscape) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  program_->frame()->post(kWmCommand, ui::kCmdAppAbout, 0);
  program_->frame()->post(kWmCommand, ui::kCmdAppAbout, 0);  // a second About while one is open: ignored
  bool checked = false;
  // Queued behind both About commands, so it runs inside runFor while the dialog is open, and it
  // has to close the dialog itself with Escape.
  app_->postCall([&] {
    Window* about = app_->findWindow("", std::string("About Quorvane"));
    ASSERT_NE(about, nullptr);
    auto* form = dynamic_cast<Form*>(about);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->templateId(), 188);
    // The three lines are animated labels sliding in with their accents; Close wears blue.
    EXPECT_EQ(form->controlState(1075), "static 1075 \"Quorvane\" slide 15 colour 255,0,128");
    EXPECT_EQ(form->controlState(1076), "static 1076 \"(3.0107.0216.01)\" slide 15 colour 128,0,255");
    EXPECT_EQ(form->controlState(1077), "static 1077 \"Brenlow Electronics \u00a9\" slide 15 colour 255,0,0");
    auto* close = form->controlAs<Control>(1);
    ASSERT_NE(close, nullptr);
    const auto colours = close->colours();
    ASSERT_TRUE(colours.text.has_value());
    EXPECT_EQ(*colours.text, (Rgb{0, 0, 255}));
    checked = true;
    form->pressEscape();
  });
  runFor(100);
  // An ASSERT in the lambda leaves the lambda alone. This flag shows that it ran and reached its
  // end.
  EXPECT_TRUE(checked);
  EXPECT_EQ(app_->findWindow("", std::string("About Quorvane")), nullptr);
  const auto windows = traced("window");
  // The second command must not have shown another dialog; #32770 is the window class of dialogs.
  EXPECT_EQ(std::count(windows.begin(), windows.end(), "window: show #32770 \"About Quorvane\""), 1);
}

}  // namespace
}  // namespace qrv::app::testing

namespace qrv::app::testing {
namespace {

TEST_F(StartupTest, DriverChannelRidesOutNotReadyRepliesOfTheNotebook) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  const std::string wlan = "\\DEVICE\\{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}";
  constexpr uint32_t kPhysicalMedium = 0x00010202;
  struct Case {
    // How many of the next replies say "not ready". The channel asks up to three times with 100 ms
    // between tries: 2 such replies cost 200 ms and the third try answers, while 3 use up all
    // tries, again after 200 ms, because nothing is waited for after the last.
    uint32_t notReady;
    bool answered;
    uint64_t waitedMs;
  } cases[] = {{0, true, 0}, {1, true, 100}, {2, true, 200}, {3, false, 200}};
  for (const auto& c : cases) {
    notebook_->changes().setNotReady("wlan", c.notReady);
    // Virtual time moves only by the channel's own waits here, so the difference can be compared
    // exactly.
    const uint64_t before = clock_.monotonicMs();
    auto medium = program_->driver().queryOid(wlan, kPhysicalMedium);
    EXPECT_EQ(medium.has_value(), c.answered) << c.notReady;
    EXPECT_EQ(clock_.monotonicMs() - before, c.waitedMs) << c.notReady;
    if (medium) {
      ASSERT_EQ(medium->size(), 4u);
      EXPECT_EQ((*medium)[0], 1) << "wireless medium";
    }
  }
}

TEST_F(StartupTest, TheInitialUpdateFindsTheAdaptersAndABindingChangeFindsThemAgain) {
  // A third adapter, not present at the start, comes at 1 s.
  const std::string late = NotebookBuilder()
                               .adapter({.id = "late",
                                         .guid = "{00000000-1111-2222-3333-444444444444}",
                                         .description = "PCMCIA Ethernet",
                                         .kind = "wired",
                                         .more = "present = false"})
                               .toml();
  // The scenario knows the third adapter from the start, but with "present = false" it is not
  // found until the timeline adds it.
  ASSERT_EQ(start(notebook("", "", late + timelineAt(1000, "add_adapter", "adapter = \"late\""))),
            StartResult::running);
  netconfig::AdapterTable& table = program_->adapters();
  ASSERT_EQ(table.count(), 2u);
  EXPECT_EQ(table.at(0).wireless.load(), 1u);
  EXPECT_EQ(table.at(1).wireless.load(), 0u);
  EXPECT_EQ(traced("adapter").front(), "adapter: found 2");
  ui::CQRV3View& view = *program_->view();
  // The second adapter is made current so that the return to the first can be seen after the
  // change.
  view.engine().currentAdapter = &table.at(1);
  runFor(1500);
  // The monitor sends this when the driver signals the change.
  view.send(ui::kMsgBindingsChanged);
  ASSERT_EQ(table.count(), 3u);
  EXPECT_EQ(table.at(2).description.get(), "PCMCIA Ethernet");
  // The device selector is filled anew and starts again at its first item.
  EXPECT_EQ(view.engine().currentAdapter.load(), &table.at(0));
  EXPECT_NE(view.controlState(1011).find("PCMCIA Ethernet"), std::string::npos) << view.controlState(1011);
}

TEST_F(StartupTest, ANoticeKeepsItsOwnTextWhenTheSenderReusesItsBuffer) {
  ASSERT_EQ(start(notebook()), StartResult::running);
  ui::CQRV3View& view = *program_->view();
  netconfig::AdapterEntry* wlan = &program_->adapters().at(0);
  std::string buffer = "first notice";
  // Posting returns before the notice is handled, and the buffer is overwritten and cleared
  // meanwhile. The text must therefore be copied when the parameter is made; a mere pointer to the
  // buffer would lose both texts.
  view.post(ui::kMsgInfoNotice, reinterpret_cast<framework::WParam>(wlan), ui::noticeTextParam(buffer));
  buffer = "second notice";
  view.post(ui::kMsgWarningNotice, reinterpret_cast<framework::WParam>(wlan), ui::noticeTextParam(buffer));
  buffer.clear();
  // Both notices are handled here, in the order they were posted, when the buffer is already
  // empty.
  runFor(10);
  const std::vector<std::string> notices = traced("notice");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("info requested for adapter 0: \"first notice\""), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find("warning requested for adapter 0: \"second notice\""), std::string::npos) << notices[1];
}

}  // namespace
}  // namespace qrv::app::testing
