// The window driver on the demo forms: every action as a user gives it, refusals, missing
// windows and controls, the tray and the menus, a modal dialog driven from inside its own
// loop, and the readable lines of a form with every control kind.

#include "framework_fixture.h"

#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/form.h"
#include "framework/frame_window.h"
#include "framework/list_view.h"
#include "framework/menu.h"
#include "framework/notify_area.h"
#include "framework/window_driver.h"

namespace qrv::framework::testing {
namespace {

// The English demo form as a modeless dialog that records what reaches it and stays open
// on OK and Cancel.
class NotedForm : public Dialog {
 public:
  using Dialog::Dialog;
  // Log of what reached the form, in order of arrival. Tests read it with takeNotes(), which also
  // empties it, so each check covers just what came since the last one.
  std::vector<std::string> notes;
  std::function<void()> onFirstButton;  ///< runs on OK instead of noting it

 protected:
  // Notes the command before Dialog handles it, so a command that triggers further messages still
  // comes first in the log.
  bool onCommand(uint16_t id, uint16_t code, WindowHandle from) override {
    // OK and Cancel are left out because onOk() and onCancel() note them. A press of either then
    // gives a single note, "ok" or "cancel", instead of two.
    if (id != kIdOk && id != kIdCancel) notes.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    return Dialog::onCommand(id, code, from);
  }
  LResult onMessage(uint32_t message, WParam wParam, LParam lParam) override {
    if (message == kWmNotify) {
      // For this message lParam carries the address of a Notification. Its fields are turned into
      // text at once and the pointer is not kept.
      const auto* n = reinterpret_cast<const Notification*>(lParam);
      notes.push_back("notify " + std::to_string(n->id) + " " + std::to_string(n->code) + " item=" +
                      std::to_string(n->item) + " key=" + std::to_string(n->key));
      // Returning here ends the handling: Dialog::onMessage never sees a notification sent to this
      // form.
      return 0;
    }
    return Dialog::onMessage(message, wParam, lParam);
  }
  // Replaces the base handling without calling it, so OK leaves the form open. With onFirstButton
  // set, the hook runs and no "ok" is noted.
  void onOk() override {
    if (onFirstButton) return onFirstButton();
    notes.push_back("ok");
  }
  void onCancel() override { notes.push_back("cancel"); }
};

// Looks the form up by title alone, with class and page left empty so that they rule nothing out.
// The title must match in full: the refusal cases show that "Demo" finds no window.
WindowTarget demoForm() { return WindowTarget{std::string("Demo Form"), "", ""}; }

// Actions as a timeline gives them.
DriveAction act(DriveKind kind, int control = 0, WindowTarget target = demoForm()) {
  DriveAction a;
  a.kind = kind;
  a.control = control;
  a.target = std::move(target);
  return a;
}
// Sends an already built action to another window. The helpers for typing, picking and ticking
// take no target and aim at the demo form, so other windows are reached through this one.
DriveAction at(DriveAction a, WindowTarget target) {
  a.target = std::move(target);
  return a;
}
// Without append the text replaces what the field holds; with it, the text goes after the present
// content. Typing "Home" and then appending gives "Home ..." in the first test.
DriveAction typed(int control, std::string text, bool append = false) {
  DriveAction a = act(DriveKind::Type, control);
  a.text = std::move(text);
  a.append = append;
  return a;
}
// The index counts from 0: in the fixture's combo, 1 is "Beta". For a list it is the row number.
DriveAction pickIndex(int control, int index) {
  DriveAction a = act(DriveKind::Pick, control);
  a.index = index;
  return a;
}
DriveAction pickItem(int control, std::string item) {
  DriveAction a = act(DriveKind::Pick, control);
  a.item = std::move(item);
  return a;
}
// Sets the wanted state, not a toggle: asking for a tick that is already there is reported as
// "already ticked" and sends no command. A plain act(DriveKind::Check, id) leaves `on` at its
// default, which the radio case in the first test relies on to pick the button.
DriveAction ticked(int control, bool on) {
  DriveAction a = act(DriveKind::Check, control);
  a.on = on;
  return a;
}
// The menu command goes into its own field and the control stays 0, since a menu choice belongs to
// a window or tray icon and not to a control.
DriveAction command(DriveKind kind, int id, WindowTarget target = demoForm()) {
  DriveAction a = act(kind, 0, std::move(target));
  a.command = id;
  return a;
}
// Takes an empty target because the click goes to the tray icon, not to a window found by title.
DriveAction tray(TrayButton button) {
  DriveAction a = act(DriveKind::TrayClick, 0, WindowTarget{});
  a.button = button;
  return a;
}

// Opens the demo form, fills its combo and list, and offers two views of the trace: lines() gives
// a whole channel since the test began, takeDriven() just the driver's lines not yet handed out.
class WindowDriverTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests can use
    // the form's controls without checking that it was created.
    ASSERT_TRUE(form_.createModeless(nullptr));
    pictures_.add(resources_.bitmap(920));
    auto* combo = form_.controlAs<ComboBox>(1008);
    combo->setImageList(&pictures_);
    // The last argument is the image number that the state text shows in brackets: these two read
    // as "Alpha"[0] and "Beta"[2].
    combo->addItem("Alpha", 0, 0);
    combo->addItem("Beta", 0, 2);
    auto* list = form_.controlAs<ListView>(1009);
    list->setImageList(&pictures_);
    list->insertColumn(0, "Profile", 120);
    list->insertColumn(1, "RSSI", 60, Align::Right);
    // The braced list needs one common element type. Both tuples deduce to two const char* and an
    // int, so an empty RSSI must be written "" and not left out.
    for (const auto& [name, rssi, image] : {std::tuple{"Office", "-60", 1}, std::tuple{"Home", "", 0}}) {
      // Row -1 appends, giving Office row 0 and Home row 1. The returned row number is what the
      // next call needs to fill the second column.
      const int row = list->insertRow(-1, name, image);
      list->setCell(row, 1, rssi);
    }
    // Drops whatever filling the controls may have noted, so that a test starts from an empty log.
    form_.notes.clear();
  }
  std::vector<std::string> takeNotes() { return std::exchange(form_.notes, {}); }
  // A channel's lines without the channel's name.
  std::vector<std::string> lines(const char* channel) const {
    // A traced line starts with the channel name, a colon and a space, hence the 2. For "drive"
    // the cut is 5 + 2 = 7 characters, and "drive: tray click: no icon" becomes "tray click: no
    // icon".
    std::vector<std::string> out;
    for (const std::string& l : traced(channel)) out.push_back(l.substr(std::string(channel).size() + 2));
    return out;
  }
  std::vector<std::string> takeDriven() {
    auto lines = this->lines("drive");
    std::vector<std::string> fresh(lines.begin() + static_cast<long>(seen_), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  // The combo and the list are given the address of this image list. Members are destroyed in
  // reverse order, so declaring it before form_ keeps it alive until the form is gone.
  ImageList pictures_{16, 16};
  // Member initialisers run before SetUp(), so app_ must already be set when the base class
  // constructor has finished.
  NotedForm form_{*app_, 902};
  WindowDriver driver_{*app_};
  size_t seen_ = 0;
};

// The cases run in order on one form and build on each other. The first click ticks 1004, so the
// second case finds it already ticked and sends nothing, and the third unticks it. Moving or
// removing a case changes what later ones should expect.
TEST_F(WindowDriverTest, EachActionReachesTheFormThroughTheControlsOwnNotifications) {
  struct Case {
    DriveAction action;
    // The count in a typing line is what was asked for, not what the field kept. The appended text
    // has 10 characters, but "Home" already takes 4 of the 16 bytes. A space (1), three Hangul
    // syllables at 3 bytes each in UTF-8 (9), a space (1) and "L" (1) fill the other 12, so "AN 2"
    // is lost.
    std::string line;
    // The notes depend on the state before the action. Picking row 1 with no selection gives one
    // -101 note and then -2. Picking row 0 afterwards gives -101 twice, first for row 1 that loses
    // the selection and then for row 0, before the -2.
    std::vector<std::string> notes;
    int id;             // the control read back afterwards (0: none)
    // The control read back need not be the one acted on: after the click on radio 1006 it is 1005
    // that is read, to show that choosing one radio button clears the other.
    std::string state;
  } cases[] = {
      {act(DriveKind::Click, 1004),
       "click #32770 \"Demo Form\" check 1004", {"command 1004 0"}, 1004, "check 1004 \"Use auto switching\" checked"},
      {ticked(1004, true),
       "check #32770 \"Demo Form\" check 1004: already ticked", {}, 1004, "check 1004 \"Use auto switching\" checked"},
      {ticked(1004, false),
       "check #32770 \"Demo Form\" check 1004: unticked", {"command 1004 0"}, 1004, "check 1004 \"Use auto switching\""},
      {act(DriveKind::Check, 1005),
       "check #32770 \"Demo Form\" radio 1005: picked", {"command 1005 0"}, 1005, "radio 1005 \"Manual\" checked"},
      {act(DriveKind::Click, 1006),
       "click #32770 \"Demo Form\" radio 1006", {"command 1006 0"}, 1005, "radio 1005 \"Manual\""},
      {typed(1002, "Home"),
       "type #32770 \"Demo Form\" edit 1002: 4 characters", {"command 1002 768"}, 1002, "edit 1002 \"Home\" limit=16"},
      {typed(1002, " 사무실 LAN 2", true),
       "type #32770 \"Demo Form\" edit 1002: appended 10 characters", {"command 1002 768"}, 1002,
       "edit 1002 \"Home 사무실 L\" limit=16"},  // the limit counts bytes
      {typed(1003, "s3cret"),
       "type #32770 \"Demo Form\" edit 1003: 6 characters", {"command 1003 768"}, 1003, "edit 1003 \"******\" password"},
      {typed(1012, "192.168..1"),
       "type #32770 \"Demo Form\" ipaddress 1012: 10 characters", {"command 1012 768", "command 1012 768", "command 1012 768", "command 1012 768"},
       1012, "ipaddress 1012 \"192.168..1\""},
      {pickIndex(1008, 1),
       "pick #32770 \"Demo Form\" combo 1008: item 1 \"Beta\"", {"command 1008 1"}, 1008,
       "combo 1008 \"Beta\" items=[\"Alpha\"[0],\"Beta\"[2]] sel=1"},
      {pickItem(1008, "Alpha"),
       "pick #32770 \"Demo Form\" combo 1008: item 0 \"Alpha\"", {"command 1008 1"}, 1008,
       "combo 1008 \"Alpha\" items=[\"Alpha\"[0],\"Beta\"[2]] sel=0"},
      {pickItem(1009, "Home"),
       "pick #32770 \"Demo Form\" list 1009: row 1 \"Home\"", {"notify 1009 -101 item=1 key=0", "notify 1009 -2 item=1 key=0"},
       1009, "list 1009 \"\" columns=[\"Profile\"/120/left,\"RSSI\"/60/right] rows=2 sel=1"},
      {pickIndex(1009, 0),
       "pick #32770 \"Demo Form\" list 1009: row 0 \"Office\"",
       {"notify 1009 -101 item=1 key=0", "notify 1009 -101 item=0 key=0", "notify 1009 -2 item=0 key=0"}, 0, ""},
      {act(DriveKind::Enter), "enter #32770 \"Demo Form\"", {"ok"}, 0, ""},
      {act(DriveKind::Escape), "escape #32770 \"Demo Form\"", {"cancel"}, 0, ""},
      {act(DriveKind::Click, 2, WindowTarget{std::nullopt, "#32770", ""}),
       "click #32770 \"Demo Form\" button 2", {"cancel"}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(driver_.perform(c.action)) << c.line;
    // Compares the whole list, so an action that writes a second line fails as well as one that
    // writes the wrong line.
    EXPECT_EQ(takeDriven(), std::vector<std::string>{c.line});
    // Taking the notes also empties the log. Without that, the next case would see this one's
    // notes too.
    EXPECT_EQ(takeNotes(), c.notes) << c.line;
    if (c.id != 0) {
      EXPECT_EQ(form_.controlState(c.id), c.state) << c.line;
    }
  }
}

TEST_F(WindowDriverTest, EnterAndEscapeGoToTheFocusedControlFirst) {
  // A list takes the key for itself (LVN_KEYDOWN) and hands it on; an edit hands it on.
  form_.control(1009)->setFocus();
  // The list notes the key with item=-1, because no row is selected, and key=13. Then the default
  // button acts and "ok" follows.
  EXPECT_TRUE(driver_.perform(act(DriveKind::Enter)));
  form_.control(1002)->setFocus();
  // The edit adds no note of its own, so Escape shows up just as "cancel". The trace still names
  // the edit as the control that got the key.
  EXPECT_TRUE(driver_.perform(act(DriveKind::Escape)));
  EXPECT_EQ(takeDriven(), (std::vector<std::string>{"enter #32770 \"Demo Form\": to list 1009",
                                                    "escape #32770 \"Demo Form\": to edit 1002"}));
  EXPECT_EQ(takeNotes(), (std::vector<std::string>{"notify 1009 -155 item=-1 key=13", "ok", "cancel"}));
  // With the default button disabled, Enter clicks nothing.
  form_.control(1)->enable(false);
  // Still returns true: the result says that the key was delivered, not that it had an effect. The
  // focus is on edit 1002 from before, and no "ok" is noted.
  EXPECT_TRUE(driver_.perform(act(DriveKind::Enter)));
  EXPECT_EQ(takeNotes(), std::vector<std::string>{});
}

// Covers two kinds of failure. A missing window, page, control, item or row is reported as "no
// ...", while a target that exists but can't take the action is reported as "refused" with the
// reason. perform() returns false for both.
TEST_F(WindowDriverTest, RefusalsAndMissingTargetsAreTracedAndNothingIsSent) {
  form_.control(1004)->enable(false);
  form_.control(2)->show(ShowCommand::Hide);
  // A second top-level window without controls. It has to stay alive through the loop, because the
  // last case finds it by title and then fails on the missing control 1.
  auto other = makeTopLevel(*app_, "Plain", "No Form");
  struct Case {
    DriveAction action;
    std::string line;
  } cases[] = {
      {act(DriveKind::Click, 1004),
       "click #32770 \"Demo Form\" check 1004: refused, disabled"},
      {act(DriveKind::Check, 1004),
       "check #32770 \"Demo Form\" check 1004: refused, disabled"},
      {act(DriveKind::Click, 2),
       "click #32770 \"Demo Form\" button 2: refused, hidden"},
      {act(DriveKind::Click, 1014),
       "click #32770 \"Demo Form\" placeholder 1014: refused, hidden"},
      {act(DriveKind::Click, 4242), "click #32770 \"Demo Form\": no control 4242"},
      {act(DriveKind::Click, 1, WindowTarget{std::string("Demo"), "", ""}),
       "click: no window \"Demo\""},
      {act(DriveKind::Enter, 0, WindowTarget{std::string("Demo Form"), "Other", ""}),
       "enter: no window Other \"Demo Form\""},
      {act(DriveKind::TraceControls, 0, WindowTarget{std::nullopt, "", "CNoSuchView"}),
       "trace_controls #32770 \"Demo Form\": no page CNoSuchView"},
      {act(DriveKind::Click, 1001),
       "click #32770 \"Demo Form\" static 1001: refused, a static takes no clicks"},
      {typed(1005, "x"),
       "type #32770 \"Demo Form\" radio 1005: refused, a radio takes no typing"},
      {typed(1012, "10.0.0"),
       "type #32770 \"Demo Form\" ipaddress 1012: refused, an address field takes four numbers a.b.c.d"},
      {pickIndex(1002, 0),
       "pick #32770 \"Demo Form\" edit 1002: refused, an edit has nothing to pick"},
      {pickItem(1008, "Gamma"),
       "pick #32770 \"Demo Form\" combo 1008: no item \"Gamma\""},
      {pickIndex(1009, 2),
       "pick #32770 \"Demo Form\" list 1009: no row 2"},
      {ticked(1005, false),
       "check #32770 \"Demo Form\" radio 1005: refused, a radio button is cleared by picking another"},
      {act(DriveKind::Check, 1002),
       "check #32770 \"Demo Form\" edit 1002: refused, an edit has no tick"},
      {command(DriveKind::Menu, 57664),
       "menu #32770 \"Demo Form\" command 57664: the window has no menu bar"},
      {act(DriveKind::Click, 1, WindowTarget{std::string("No Form"), "", ""}),
       "click Plain \"No Form\": no control 1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(driver_.perform(c.action)) << c.line;
    // One line per failed action. The address "10.0.0" is refused for having three parts, whereas
    // "192.168..1" passes in the first test because it has four, one of them blank.
    EXPECT_EQ(takeDriven(), std::vector<std::string>{c.line});
  }
  // The same controls of a window that is disabled (as under a modal dialog) refuse too.
  form_.enable(false);
  // Uses 1005 because 1004 was disabled on its own above. Here the control itself is enabled and
  // the reason given is the window's state.
  EXPECT_FALSE(driver_.perform(act(DriveKind::Click, 1005)));
  EXPECT_FALSE(driver_.perform(act(DriveKind::Escape)));
  // The form is still disabled at this point, yet the next refusal says "hidden": for a window
  // that is both, hidden is the reason reported.
  form_.show(ShowCommand::Hide);
  EXPECT_FALSE(driver_.perform(act(DriveKind::Enter)));
  EXPECT_EQ(takeDriven(), (std::vector<std::string>{"click #32770 \"Demo Form\" radio 1005: refused, the window is disabled",
                                                    "escape #32770 \"Demo Form\": refused, the window is disabled",
                                                    "enter #32770 \"Demo Form\": refused, hidden"}));
  // Checked once for the whole test: neither the table nor the three actions after it let a
  // notification through to the form.
  EXPECT_EQ(takeNotes(), std::vector<std::string>{});
  // The control was not hidden itself; its state follows the hidden form. The disabled form, in
  // contrast, adds no "disabled" to it.
  EXPECT_EQ(form_.controlState(1005), "radio 1005 \"Manual\" hidden");
}

TEST_F(WindowDriverTest, TraceControlsWritesEveryControlOfTheFormInTemplateOrder) {
  // These calls work on the controls directly and not through the driver, so they write no drive
  // lines. The later check for an empty drive trace depends on that. The three typed letters
  // appear in the reading as three asterisks, not as text.
  form_.controlAs<Edit>(1003)->type("key");
  form_.controlAs<CheckButton>(1006)->click();
  // The selected row shows as sel=0 in the list's line. The combo is left alone and reads sel=-1,
  // which stands for no selection.
  form_.controlAs<ListView>(1009)->setSelection(0);
  form_.control(1011)->enable(false);
  // The order is that of the template and not of the ids, which is why 1015 stands between 1002
  // and 1003. A list adds a line for each row, with the image number in brackets and the cells
  // split by a bar; Home's empty RSSI leaves nothing after it.
  EXPECT_TRUE(driver_.perform(act(DriveKind::TraceControls)));
  EXPECT_EQ(lines("controls"), (std::vector<std::string>{
                                    "#32770 \"Demo Form\"",
                                    "static 1001 \"&Name:\"",
                                    "edit 1002 \"\" limit=16",
                                    "static 1015 \"Password:\"",
                                    "edit 1003 \"***\" password",
                                    "check 1004 \"Use auto switching\"",
                                    "radio 1005 \"Manual\"",
                                    "radio 1006 \"Automatic\" checked",
                                    "group 1007 \"View\"",
                                    "combo 1008 \"\" items=[\"Alpha\"[0],\"Beta\"[2]] sel=-1",
                                    "list 1009 \"\" columns=[\"Profile\"/120/left,\"RSSI\"/60/right] rows=2 sel=0",
                                    "list 1009 row 0: [1]Office | -60",
                                    "list 1009 row 1: [0]Home | ",
                                    "updown 1010 \"\" pos=0 range=0:10",
                                    "progress 1011 \"\" pos=0 range=0:100 disabled",
                                    "ipaddress 1012 \"\"",
                                    "picture 1013 \"\" image=920",
                                    "placeholder 1014 \"\" hidden",
                                    "button 1 \"OK\" default",
                                    "button 2 \"Cancel\"",
                                }));
  EXPECT_EQ(takeDriven(), std::vector<std::string>{});  // a reading is no action
  form_.show(ShowCommand::Hide);
  // A hidden form can still be read, although actions on it are refused.
  EXPECT_TRUE(driver_.perform(act(DriveKind::TraceControls)));
  // lines() returns both readings. The first one took 20 lines, the heading and 19 more, at
  // indices 0 to 19, so the second heading is at index 20.
  EXPECT_EQ(lines("controls")[20], "#32770 \"Demo Form\" hidden");
}

// A frame with a menu bar and the demo form as its page.
class NotedFrame : public FrameWindow {
 public:
  using FrameWindow::FrameWindow;
  std::vector<int> commands;

 protected:
  // Records the id first and then lets the frame handle the command as usual.
  bool onCommand(uint16_t id, uint16_t code, WindowHandle from) override {
    commands.push_back(id);
    return FrameWindow::onCommand(id, code, from);
  }
};

TEST_F(WindowDriverTest, MenuBarCommandsAndPagesOfAFrame) {
  NotedFrame frame(*app_);
  CreateParams p;
  p.className = "DemoFrame";
  p.title = "Frame";
  p.rect = Rect{0, 0, 400, 300};
  ASSERT_TRUE(frame.createFrame(p));
  frame.setMenu(Menu::load(resources_, 911, 1033));
  // Declared after the frame, so it is destroyed before the frame that holds it as a child and as
  // its active view.
  FormView page(*app_, 902);
  ASSERT_TRUE(page.createView(frame, 0xE900, "CDemoView"));
  // Makes the page reachable through the frame's title. Without an active view, an action aimed at
  // "Frame" would have no page in which to look up control 1002.
  frame.setActiveView(&page);
  frame.show(ShowCommand::Normal);
  // Sets up the difference between two refusals: 32777 is in the menu but grayed, 4242 is not in
  // the menu at all.
  frame.menu()->enableCommand(32777, false);
  const WindowTarget byTitle{std::string("Frame"), "", ""};
  const WindowTarget byPage{std::nullopt, "", "CDemoView"};

  EXPECT_TRUE(driver_.perform(command(DriveKind::Menu, 57664, byTitle)));
  EXPECT_FALSE(driver_.perform(command(DriveKind::Menu, 32777, byTitle)));
  EXPECT_FALSE(driver_.perform(command(DriveKind::Menu, 4242, byTitle)));
  EXPECT_TRUE(frame.commands.empty());  // a menu choice is posted, as the system does
  app_->runFor(10);
  // One id and no more: the two refused choices posted nothing.
  EXPECT_EQ(frame.commands, std::vector<int>{57664});
  // The page by its class, or the active view of the frame named by its title.
  EXPECT_TRUE(driver_.perform(act(DriveKind::Click, 1004, byPage)));
  // The fixture's own demo form has controls with the same ids. The states read from the page
  // below show that the actions reached the page and not that form.
  EXPECT_TRUE(driver_.perform(at(typed(1002, "x"), byTitle)));
  EXPECT_EQ(page.controlState(1004), "check 1004 \"Use auto switching\" checked");
  EXPECT_EQ(page.controlState(1002), "edit 1002 \"x\" limit=16");
  frame.enable(false);
  EXPECT_FALSE(driver_.perform(command(DriveKind::Menu, 57664, byTitle)));
  EXPECT_EQ(lines("drive"), (std::vector<std::string>{
                                 "menu DemoFrame \"Frame\" command 57664 \"About Quorvane(&A)\"",
                                 "menu DemoFrame \"Frame\" command 32777: refused, grayed",
                                 "menu DemoFrame \"Frame\" command 4242: the menu has no such command",
                                 "click DemoFrame \"Frame\" page CDemoView check 1004",
                                 "type DemoFrame \"Frame\" page CDemoView edit 1002: 1 character",
                                 "menu DemoFrame \"Frame\" command 57664: refused, the window is disabled",
                             }));
}

TEST_F(WindowDriverTest, TrayClicksSendTheMouseMessagesAndTheTrayMenuChoosesACommand) {
  // No icon has been added yet, so the click fails and leaves "tray click: no icon" as the first
  // drive line.
  EXPECT_FALSE(driver_.perform(tray(TrayButton::Left)));
  // Nobody sits at this screen: a pop-up without a scripted pick is dismissed.
  struct Dismiss final : MenuChooser {
    // 0 means that nothing was chosen; the trace shows it as "chosen 0".
    int choose(const Menu&) override { return 0; }
  } dismiss;
  app_->menus().setChooser(&dismiss);
  auto owner = makeTopLevel(*app_, "TrayOwner", "");
  std::vector<std::string> got;
  const uint32_t callback = kWmUser + 1;
  std::unique_ptr<Menu> menu = Menu::load(resources_, 911, 1033);
  // The icon reports the mouse through its callback message, with its own id in the first
  // parameter and the mouse message in the second. The pop-up opens on the release of the right
  // button, so a chosen command is noted after both mouse messages.
  owner->setHandler(callback, [&](WParam id, LParam mouse) -> LResult {
    got.push_back(std::to_string(id) + ":" + std::to_string(mouse));
    if (mouse == kWmRButtonUp) app_->menus().trackPopup(*menu->subMenu(1), Point{}, *owner);
    return 0;
  });
  owner->setHandler(kWmCommand, [&](WParam w, LParam) -> LResult {
    got.push_back("command " + std::to_string(loWord(w)));
    return 1;
  });
  TrayRecord record;
  record.window = owner->handle();
  record.id = 7;
  // The flags say which fields of the record count: here the callback message and the icon.
  record.flags = kNifMessage | kNifIcon;
  record.callbackMessage = callback;
  record.icon = 930;
  ASSERT_TRUE(app_->notifyArea().add(record));
  EXPECT_TRUE(driver_.perform(tray(TrayButton::Left)));
  EXPECT_TRUE(driver_.perform(tray(TrayButton::Double)));
  app_->runFor(10);
  // A left click is 513 and 514. A double-click repeats that pair and then sends 515 in place of
  // the second press, followed by 514.
  EXPECT_EQ(got, (std::vector<std::string>{"7:513", "7:514", "7:513", "7:514", "7:515", "7:514"}));
  got.clear();
  // A tray menu choice is a right-click with a pick prepared for the pop-up it opens. The result
  // covers the click alone, so the calls below return true even when the pop-up lacks the command
  // or has it grayed.
  EXPECT_TRUE(driver_.perform(command(DriveKind::TrayMenu, 57664)));
  // The loop must run between the actions so that each pop-up opens and uses its pick before the
  // next action comes.
  app_->runFor(10);
  EXPECT_TRUE(driver_.perform(command(DriveKind::TrayMenu, 32777)));  // not in that pop-up
  app_->runFor(10);
  EXPECT_TRUE(driver_.perform(tray(TrayButton::Right)));
  app_->runFor(10);
  menu->enableCommand(57664, false);
  EXPECT_TRUE(driver_.perform(command(DriveKind::TrayMenu, 57664)));
  app_->runFor(10);
  // Four right-clicks give four pairs of mouse messages but one command. The missing entry, the
  // plain right-click and the grayed entry all end without a choice.
  EXPECT_EQ(got, (std::vector<std::string>{"7:516", "7:517", "command 57664", "7:516", "7:517", "7:516", "7:517",
                                           "7:516", "7:517"}));
  EXPECT_EQ(lines("drive"), (std::vector<std::string>{"tray click: no icon", "tray click icon 7",
                                                       "tray double-click icon 7",
                                                       "tray menu command 57664: right-click icon 7",
                                                       "tray menu command 32777: right-click icon 7",
                                                       "tray right-click icon 7",
                                                       "tray menu command 57664: right-click icon 7"}));
  // The pick is used up by the pop-up it was meant for: the last right-click chooses nothing.
  EXPECT_EQ(lines("menu"), (std::vector<std::string>{"popup About Quorvane(&A)=57664", "chosen 57664",
                                                      "popup About Quorvane(&A)=57664",
                                                      "command 32777 is not in the menu", "chosen 0",
                                                      "popup About Quorvane(&A)=57664", "chosen 0",
                                                      "popup About Quorvane(&A)=57664 [grayed]",
                                                      "command 57664 is grayed", "chosen 0"}));
}

TEST_F(WindowDriverTest, AModalDialogOpenedByOneActionIsDrivenAndEndedByLaterOnes) {
  // OK of the demo form opens the Confirm dialog modally; what it ends with is noted.
  form_.onFirstButton = [this] {
    // Lives inside the hook's call, which does not return until runModal() has ended the dialog.
    Dialog confirm(*app_, 904);
    confirm.setHandler(kWmCommand, [&](WParam w, LParam l) -> LResult {
      // The text is read before the command is passed on, because handling OK ends the dialog.
      if (loWord(w) == kIdOk) form_.notes.push_back("typed " + confirm.control(1102)->text());
      return confirm.onMessage(kWmCommand, w, l);  // then the dialog's own handling
    });
    const int result = confirm.runModal(&form_);
    form_.notes.push_back("confirm ended " + std::to_string(result) + " at " + std::to_string(clock_.monotonicMs()));
  };
  // The later actions come from a timer, as a timeline's do: while the modal loop runs.
  auto timeline = makeTopLevel(*app_, "Timeline", "");
  int tick = 0;
  const WindowTarget confirm{std::string("Confirm"), "", ""};
  timeline->setHandler(kWmTimer, [&](WParam, LParam) -> LResult {
    // The ticks come 500 ms apart: the first acts on both windows, the second ends the dialog with
    // Enter, the third stops the timer.
    switch (++tick) {
      case 1:
        driver_.requestAction(act(DriveKind::Click, 1004));
        driver_.requestAction(at(typed(1102, "yes"), confirm));
        break;
      case 2: driver_.requestAction(act(DriveKind::Enter, 0, confirm)); break;
      default: timeline->killTimer(1); break;
    }
    return 0;
  });
  const uint64_t start = clock_.monotonicMs();
  // The timer must be set before the click on OK. That click leads into runModal(), which returns
  // only when the dialog ends, and it is a timer tick that ends it.
  timeline->setTimer(1, 500);
  driver_.requestAction(act(DriveKind::Click, 1));
  app_->runFor(2000);
  std::vector<std::string> notes = takeNotes();
  // The space in the pattern matters: it matches a whole code at the end of a note, so a note
  // ending in "at 1256" is kept.
  std::erase_if(notes, [](const std::string& n) { return n.ends_with(" 256") || n.ends_with(" 512"); });  // focus
  // The second tick falls at 2 * 500 = 1000 ms after the start, and the dialog ends in that tick
  // with 1, the id of OK. There is no "ok" note because the hook took the press.
  EXPECT_EQ(notes, (std::vector<std::string>{"typed yes", "confirm ended 1 at " + std::to_string(start + 1000)}));
  // The click on OK is listed first, although the dialog it opens ends only with the last of the
  // other three actions.
  EXPECT_EQ(takeDriven(), (std::vector<std::string>{"click #32770 \"Demo Form\" button 1",
                                                    "click #32770 \"Demo Form\" check 1004: refused, the window is disabled",
                                                    "type #32770 \"Confirm\" edit 1102: 3 characters",
                                                    "enter #32770 \"Confirm\": to edit 1102"}));
  EXPECT_EQ(form_.controlState(1004), "check 1004 \"Use auto switching\"");
  // The form was disabled while the dialog ran, as the refused click shows, and has to be usable
  // again afterwards.
  EXPECT_TRUE(form_.enabled());
}

}  // namespace
}  // namespace qrv::framework::testing
