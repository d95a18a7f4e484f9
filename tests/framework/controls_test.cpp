// Every control of the demo form driven as a user would and read back by id.

#include "framework_fixture.h"

#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/form.h"
#include "framework/ip_address.h"
#include "framework/list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QComboBox>
#include <QTreeWidget>

#include <cstring>

namespace qrv::framework::testing {
namespace {

// The demo form as a modeless dialog that records its notifications.
class NotedForm : public Dialog {
 public:
  using Dialog::Dialog;
  // Both handlers below append here in the order the notices arrive, so a test can check the
  // sequence as well as the content. takeNotes empties it.
  std::vector<std::string> notes;

 protected:
  // Records the notice before handing it to Dialog, whose own handling of commands still runs. A
  // text change in edit 1002, for example, becomes "command 1002 768".
  bool onCommand(uint16_t id, uint16_t code, WindowHandle from) override {
    notes.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    return Dialog::onCommand(id, code, from);
  }
  // A notify message carries the address of a Notification in lParam. It is copied into text at
  // once, so no note depends on how long the sender keeps the structure. The message ends here
  // with 0, while all others must go on to Dialog.
  LResult onMessage(uint32_t message, WParam wParam, LParam lParam) override {
    if (message == kWmNotify) {
      const auto* n = reinterpret_cast<const Notification*>(lParam);
      // Fields a notice does not use are written too. The exact comparisons in the tests therefore
      // also fail if a field that should stay at 0 or -1 gets a value.
      notes.push_back("notify " + std::to_string(n->id) + " " + std::to_string(n->code) + " item=" +
                      std::to_string(n->item) + " sub=" + std::to_string(n->subItem) + " key=" +
                      std::to_string(n->key) + " delta=" + std::to_string(n->delta) + " new=" +
                      std::to_string(n->newState) + " old=" + std::to_string(n->oldState));
      return 0;
    }
    return Dialog::onMessage(message, wParam, lParam);
  }
};

// GoogleTest builds a new fixture for each test, so control states, columns and notes do not carry
// over from one test to the next.
class ControlsTest : public FrameworkTest {
 protected:
  ControlsTest() : FrameworkTest(1042) {}
  // The base set-up runs first, then the window is created. If that fails, the fatal assertion
  // keeps the test body from running, so no test looks up controls on a form that was not built.
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_TRUE(form_.createModeless(nullptr));
  }
  // Returns the notes gathered since the last call, which lets a test check one step at a time.
  // The clear is needed because a moved-from vector is valid but its content is unspecified.
  std::vector<std::string> takeNotes() {
    auto n = std::move(form_.notes);
    form_.notes.clear();
    return n;
  }
  // This initialiser dereferences app_ during construction, before SetUp runs, so the
  // FrameworkTest constructor must already have set it.
  NotedForm form_{*app_, 901};
};

TEST_F(ControlsTest, EveryControlStartsAsItsTemplateSays) {
  EXPECT_EQ(form_.controlStates(), (std::vector<std::string>{
                                       "static 1001 \"이름(&N):\"",
                                       "edit 1002 \"\" limit=16",
                                       "static 1015 \"암호:\"",
                                       "edit 1003 \"\" password",
                                       "check 1004 \"자동 전환 사용\"",
                                       "radio 1005 \"수동\"",
                                       "radio 1006 \"자동\"",
                                       "group 1007 \"보기\"",
                                       "combo 1008 \"\" items=[] sel=-1",
                                       "list 1009 \"\" columns=[] rows=0 sel=-1",
                                       "updown 1010 \"\" pos=0 range=0:10",
                                       "progress 1011 \"\" pos=0 range=0:100",
                                       "ipaddress 1012 \"\"",
                                       "picture 1013 \"\" image=920",
                                       "placeholder 1014 \"\" hidden",
                                       "button 1 \"확인\" default",
                                       "button 2 \"취소\"",
                                   }));
  EXPECT_TRUE(takeNotes().empty());  // building the form notifies nothing
  // An id without a control gives an empty string, not a failure, so a mistyped id shows up as an
  // empty state.
  EXPECT_EQ(form_.controlState(4242), "");
}

TEST_F(ControlsTest, EditsKeepTheirLimitInBytesWithoutSplittingACharacter) {
  auto* name = form_.controlAs<Edit>(1002);
  ASSERT_NE(name, nullptr);
  // Five syllables take 15 bytes and a sixth would need 18, so the text stops at 15 and the one
  // byte left over stays unused.
  name->type("가나다라마바");  // 18 bytes; the limit is 16, a Hangul syllable takes 3
  EXPECT_EQ(name->text(), "가나다라마");
  // Typing here replaces the content: the result is the first 16 letters, not one letter added to
  // the 15 bytes already there.
  name->type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(name->text(), "abcdefghijklmnop");
  // Setting the text by program is not limited, as on the system.
  name->setText("a text longer than sixteen bytes");
  EXPECT_EQ(form_.controlState(1002), "edit 1002 \"a text longer than sixteen bytes\" limit=16");
  auto* secret = form_.controlAs<Edit>(1003);
  secret->type("s3cret");
  EXPECT_EQ(dynamic_cast<QLineEdit*>(secret->widget())->echoMode(), QLineEdit::Password);
  EXPECT_EQ(secret->text(), "s3cret");
  EXPECT_EQ(form_.controlState(1003), "edit 1003 \"******\" password");  // never the key itself
  const auto notes = takeNotes();
  // Two calls of type and one of setText make three. A call sends one notice however many
  // characters it brings, and setting the text by program notifies as well, unlike selecting a
  // combo item.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "command 1002 768"), 3);  // EN_CHANGE
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "command 1003 768"), 1);
  secret->enable(false);
  // The state still has the six asterisks of "s3cret"; the seven letters of "ignored" would have
  // given seven.
  secret->type("ignored");
  EXPECT_EQ(form_.controlState(1003), "edit 1003 \"******\" password disabled");
}

TEST_F(ControlsTest, CheckBoxesAndRadioGroups) {
  auto* check = form_.controlAs<CheckButton>(1004);
  auto* manual = form_.controlAs<CheckButton>(1005);
  auto* automatic = form_.controlAs<CheckButton>(1006);
  check->click();
  manual->click();
  EXPECT_TRUE(check->checked());
  EXPECT_TRUE(manual->checked());
  automatic->click();
  EXPECT_FALSE(manual->checked());
  EXPECT_TRUE(automatic->checked());
  EXPECT_TRUE(check->checked());  // another group
  // A user's click through Qt follows the same group rule.
  dynamic_cast<QAbstractButton*>(manual->widget())->click();
  EXPECT_EQ(form_.controlState(1005), "radio 1005 \"수동\" checked");
  EXPECT_EQ(form_.controlState(1006), "radio 1006 \"자동\"");
  // A second click on a check box clears it, whereas a radio button is cleared by a click on
  // another one of its group.
  check->click();
  EXPECT_EQ(form_.controlState(1004), "check 1004 \"자동 전환 사용\"");
  // Five clicks, five notices. The radio button that loses its mark sends none, and the click made
  // through Qt is reported like the others.
  EXPECT_EQ(takeNotes(), (std::vector<std::string>{"command 1004 0", "command 1005 0", "command 1006 0",
                                                   "command 1005 0", "command 1004 0"}));
}

TEST_F(ControlsTest, ComboItemsWithDataAndPictures) {
  auto* combo = form_.controlAs<ComboBox>(1008);
  ImageList pictures(16, 16);
  pictures.add(resources_.bitmap(920));
  combo->setImageList(&pictures);
  EXPECT_EQ(combo->addItem("Wireless LAN Card", 0xA1, 1), 0);
  EXPECT_EQ(combo->addItem("Fast Ethernet Adapter", 0xB2, 0), 1);
  EXPECT_EQ(combo->insertItem(0, "first", 7), 0);
  EXPECT_TRUE(combo->setSelection(2));
  EXPECT_TRUE(takeNotes().empty());  // selection by program: no notice
  combo->choose(1);
  EXPECT_EQ(takeNotes(), (std::vector<std::string>{"command 1008 1"}));
  EXPECT_EQ(combo->itemData(1), 0xA1u);
  EXPECT_EQ(combo->text(), "Wireless LAN Card");
  EXPECT_EQ(form_.controlState(1008),
            "combo 1008 \"Wireless LAN Card\" items=[\"first\",\"Wireless LAN Card\"[1],\"Fast Ethernet Adapter\"[0]] sel=1");
  EXPECT_TRUE(combo->removeItem(0));
  EXPECT_EQ(combo->selection(), 0);
  EXPECT_FALSE(combo->setSelection(5));
  EXPECT_FALSE(combo->removeItem(9));
  // Every change builds the items again; a picture keeps its one icon (see the list's).
  auto* qt = dynamic_cast<QComboBox*>(combo->widget());
  ASSERT_NE(qt, nullptr);
  const qint64 wireless = qt->itemIcon(0).cacheKey();
  EXPECT_FALSE(qt->itemIcon(0).isNull());
  combo->addItem("Wireless LAN Card 2", 0xC3, 1);
  EXPECT_EQ(qt->itemIcon(0).cacheKey(), wireless);
  EXPECT_EQ(qt->itemIcon(2).cacheKey(), wireless);
}

TEST_F(ControlsTest, ListViewRowsCellsSelectionAndSorting) {
  auto* list = form_.controlAs<ListView>(1009);
  ImageList pictures(16, 16);
  pictures.add(resources_.bitmap(920));
  list->setImageList(&pictures);
  list->insertColumn(0, "", 22, Align::Centre);
  list->insertColumn(1, "Profile Name", 164);
  list->insertColumn(2, "RSSI", 65, Align::Right);
  list->setColumnTip(1, "This column shows profile name");
  list->setRedraw(false);
  // The data values 3, 1, 2 are out of order on purpose of the sort below, which has to move the
  // rows.
  for (const auto& [name, rssi, data] : {std::tuple{"Office", "-60", 3u}, std::tuple{"Home", "-45", 1u},
                                         std::tuple{"Cafe", "", 2u}}) {
    // Row -1 appends. The index returned is needed to fill the other cells of the same row.
    const int row = list->insertRow(-1, "", 2, data);
    list->setCell(row, 1, name);
    list->setCell(row, 2, rssi);
  }
  list->setRedraw(true);
  EXPECT_EQ(list->rowsText(), (std::vector<std::string>{"[2] | Office | -60", "[2] | Home | -45", "[2] | Cafe | "}));
  list->clickCell(1, 1);
  // The selection change comes first, with new=2 for the selected state and no column. The click
  // follows and names both row and column.
  EXPECT_EQ(takeNotes(), (std::vector<std::string>{
                             "notify 1009 -101 item=1 sub=-1 key=0 delta=0 new=2 old=0",
                             "notify 1009 -2 item=1 sub=1 key=0 delta=0 new=0 old=0",
                         }));
  // The comparison gets the data values of two rows, not their indexes or texts. Data 1, 2, 3
  // gives Home, Cafe, Office, and the selected Home moves from row 1 to row 0.
  list->sort([](uintptr_t a, uintptr_t b) { return static_cast<int>(a) - static_cast<int>(b); });
  EXPECT_EQ(list->rowsText(), (std::vector<std::string>{"[2] | Home | -45", "[2] | Cafe | ", "[2] | Office | -60"}));
  EXPECT_EQ(list->selection(), 0);  // the selection follows its row
  EXPECT_EQ(form_.controlState(1009),
            "list 1009 \"\" columns=[\"\"/22/centre,\"Profile Name\"/164/left,\"RSSI\"/65/right] rows=3 sel=0");
  list->setCell(2, 0, "", 1);
  EXPECT_EQ(list->cellImage(2, 0), 1);
  // The search is by data, not by index: data 2 belongs to Cafe, which is at row 1 after the sort.
  EXPECT_EQ(list->findRow(2), 1);
  list->pressKey(kVkSpace);
  list->setSelection(-1);
  // Sorting and changing a cell left no notes. The key is reported for the selected row 0, and
  // clearing the selection by program does notify, with old=2 and new=0.
  EXPECT_EQ(takeNotes(), (std::vector<std::string>{
                             "notify 1009 -155 item=0 sub=-1 key=32 delta=0 new=0 old=0",
                             "notify 1009 -101 item=0 sub=-1 key=0 delta=0 new=0 old=2",
                         }));
  // What Qt shows follows the rows.
  auto* tree = dynamic_cast<QTreeWidget*>(list->widget());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(1).toStdString(), "Home");
  EXPECT_EQ(tree->topLevelItem(0)->toolTip(1).toStdString(), "This column shows profile name");
  EXPECT_EQ(tree->columnWidth(1), 164);
  EXPECT_FALSE(tree->topLevelItem(2)->icon(0).isNull());
  EXPECT_TRUE(list->deleteRow(0));
  EXPECT_EQ(list->rowCount(), 2);
  EXPECT_FALSE(list->setCell(5, 0, "x"));
}

// A cell's picture is one icon per picture of the list, however often the cell is set
// again (the signal column changes every poll): a new icon each time gave Qt's painter a
// new pixmap to scale and cache each time, and a day of polls filled the pixmap cache.
TEST_F(ControlsTest, ListViewCellsShareOneIconPerPicture) {
  auto* list = form_.controlAs<ListView>(1009);
  ImageList pictures(16, 16);
  pictures.add(resources_.bitmap(920));
  ASSERT_GE(pictures.count(), 2);
  list->setImageList(&pictures);
  list->insertColumn(0, "", 22, Align::Centre);
  list->insertColumn(1, "Profile Name", 164);
  for (const char* name : {"Office", "Home"}) list->setCell(list->insertRow(-1, "", 1, 0), 1, name);
  auto* tree = dynamic_cast<QTreeWidget*>(list->widget());
  ASSERT_NE(tree, nullptr);
  const auto key = [&](int row) { return tree->topLevelItem(row)->icon(0).cacheKey(); };
  const qint64 first = key(0);
  for (int i = 0; i < 3; ++i) list->setCell(0, 0, "", 1);
  EXPECT_EQ(key(0), first) << "set again, the same picture keeps its icon";
  EXPECT_EQ(key(1), first) << "another row with the same picture shares it";
  list->setCell(1, 0, "", 0);
  EXPECT_NE(key(1), first);
  EXPECT_FALSE(tree->topLevelItem(1)->icon(0).isNull());
  list->setCell(1, 0, "", -1);
  EXPECT_TRUE(tree->topLevelItem(1)->icon(0).isNull());
}

TEST_F(ControlsTest, ListViewLabelTipsShowCutTextsAndScrollingBringsARowIntoView) {
  auto* list = form_.controlAs<ListView>(1009);
  list->insertColumn(0, "Name", 60);
  list->insertColumn(1, "Kind", 60);
  list->setColumnTip(1, "kind of network");
  // Forty rows are enough to overflow the view for the scrolling check. The first row alone has a
  // name too long for its column; the kind is too long in all of them.
  for (int i = 0; i < 40; ++i) {
    const int row = list->insertRow(-1, i == 0 ? "A name far too long for its column" : "Cafe");
    list->setCell(row, 1, "A kind far too long for its column");
  }
  auto* tree = dynamic_cast<QTreeWidget*>(list->widget());
  ASSERT_NE(tree, nullptr);
  // Reads the tip from the Qt item at every call, so it shows the effect of a changed setting or
  // column width.
  auto tip = [&](int row, int column) { return tree->topLevelItem(row)->toolTip(column).toStdString(); };
  EXPECT_EQ(tip(0, 0), "");  // off by default
  list->setLabelTips(true);
  EXPECT_EQ(tip(0, 0), "A name far too long for its column");
  EXPECT_EQ(tip(1, 0), "");                 // fits
  EXPECT_EQ(tip(0, 1), "kind of network");  // the column's own tip wins
  list->setColumnWidth(0, 400);
  EXPECT_EQ(tip(0, 0), "");  // fits now
  EXPECT_NE(form_.controlState(1009).find(" labeltips"), std::string::npos);

  // A column's tip covers its span over the full height, below the last row too.
  list->deleteAllRows();
  // The columns and their widths outlive the deleted rows. Column 0 is now 400 wide and column 1
  // starts there, so x = 410 in the checks below falls in column 1.
  list->insertRow(0, "Cafe");
  const QRect first = tree->visualItemRect(tree->topLevelItem(0));
  EXPECT_EQ(list->tipAt(Point{first.left() + 2, first.center().y()}), "");
  EXPECT_EQ(list->tipAt(Point{410, first.center().y()}), "kind of network");
  EXPECT_EQ(list->tipAt(Point{410, first.bottom() + 40}), "kind of network");
  EXPECT_EQ(list->tipAt(Point{10000, first.center().y()}), "");
  for (int i = 1; i < 40; ++i) list->insertRow(-1, "Cafe");

  // Starting from the top makes the check after ensureVisible mean something: the view must really
  // have moved to show row 39, the last one.
  EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
  list->ensureVisible(39);
  EXPECT_GT(tree->verticalScrollBar()->value(), 0);
  // The item's rectangle is in viewport coordinates, as is the viewport's own. Intersecting is
  // enough, so a partly visible row passes.
  const QRect shown = tree->visualItemRect(tree->topLevelItem(39));
  EXPECT_TRUE(tree->viewport()->rect().intersects(shown));
}

TEST_F(ControlsTest, ListViewSortKeepsRowsTheComparisonPutsFirstBothWays) {
  auto* list = form_.controlAs<ListView>(1009);
  list->insertColumn(0, "Name", 100);
  // Data: tens are the key; equal keys compare as -1 both ways, as "keep the left one first".
  for (const uintptr_t data : {31u, 10u, 32u, 11u, 20u, 33u, 12u}) list->insertRow(-1, std::to_string(data), -1, data);
  // With -1 for equal keys both ways this is no strict ordering, and std::sort must not be given
  // such a comparison. The list's sort has to cope and keep insertion order within a key: 31, 32,
  // 33 stay in that order after 20.
  list->sort([](uintptr_t a, uintptr_t b) { return a / 10 > b / 10 ? 1 : -1; });
  std::string order;
  for (int r = 0; r < list->rowCount(); ++r) order += list->cellText(r, 0) + " ";
  EXPECT_EQ(order, "10 11 12 20 31 32 33 ");
}

TEST_F(ControlsTest, ListViewCellPainterDrawsCellsItself) {
  auto* list = form_.controlAs<ListView>(1009);
  list->insertColumn(0, "Name", 100);
  list->insertRow(0, "row");
  std::vector<std::pair<int, int>> painted;
  list->setCellPainter([&](Canvas& canvas, const ListView::CellDraw& cell) {
    painted.emplace_back(cell.row, cell.column);
    canvas.fill(cell.rect, Rgb{255, 0, 0});
    return true;
  });
  // Taking the snapshot makes the list draw, which runs the painter.
  const QImage picture = list->snapshot();
  // Fatal because front() on an empty vector is undefined. The test looks at the first cell alone
  // and leaves open how often cells are painted.
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), (std::pair<int, int>{0, 0}));
}

TEST_F(ControlsTest, UpDownProgressAndPicture) {
  auto* spin = form_.controlAs<UpDown>(1010);
  spin->step(1);
  spin->step(1);
  spin->step(-1);
  EXPECT_EQ(form_.controlState(1010), "updown 1010 \"\" pos=1 range=0:10");
  // A position beyond the range is held at its end, so 42 becomes 10.
  spin->setPosition(42);
  EXPECT_EQ(spin->position(), 10);
  spin->step(1);  // at the top: stays
  EXPECT_EQ(spin->position(), 10);
  const auto notes = takeNotes();
  // Four calls of step give four notes, including the one at the top that moved nothing.
  // setPosition adds none.
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "notify 1010 -722 item=-1 sub=-1 key=0 delta=1 new=0 old=0");
  auto* bar = form_.controlAs<ProgressBar>(1011);
  bar->setRange(0, 15);
  bar->setPosition(7);
  EXPECT_EQ(form_.controlState(1011), "progress 1011 \"\" pos=7 range=0:15");
  bar->setPosition(99);
  EXPECT_EQ(bar->position(), 15);
  auto* picture = form_.controlAs<Picture>(1013);
  auto* label = dynamic_cast<QLabel*>(picture->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pixmap().size(), QSize(48, 16));
}

TEST_F(ControlsTest, IpAddressFieldsRangesBlankAndNetworkOrder) {
  auto* ip = form_.controlAs<IpAddress>(1012);
  EXPECT_TRUE(ip->isBlank());
  ip->setOctets({192, 168, 0, 1});
  EXPECT_EQ(form_.controlState(1012), "ipaddress 1012 \"192.168.0.1\"");
  uint32_t address = 0;
  EXPECT_EQ(ip->networkOrder(&address), 4);
  // The octets are compared in memory order, first octet at the lowest address, so the check holds
  // whatever the machine's byte order. The mask below is built by memcpy for the same reason.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
  EXPECT_EQ((std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}),
            (std::array<uint8_t, 4>{192, 168, 0, 1}));
  uint32_t mask = 0;
  std::memcpy(&mask, std::array<uint8_t, 4>{255, 255, 0, 0}.data(), 4);
  ip->setNetworkOrder(mask);
  EXPECT_EQ(ip->text(), "255.255.0.0");
  ip->clear();
  EXPECT_TRUE(ip->isBlank());
  ip->typeField(0, "10");
  ip->typeField(3, "999");  // beyond 255: held at the field's top
  EXPECT_EQ(ip->text(), "10...255");
  IpAddress::Octets octets{};
  // The return value counts the fields that are filled in, here the first and the last. Blank ones
  // come out as 0, so the count is what tells a blank field from a typed zero.
  EXPECT_EQ(ip->octets(&octets), 2);
  EXPECT_EQ(octets, (IpAddress::Octets{10, 0, 0, 255}));
  ASSERT_TRUE(ip->setFieldRange(0, 1, 223));
  // The fields are numbered 0 to 3, so 4 is refused.
  EXPECT_FALSE(ip->setFieldRange(4, 0, 1));
  // A value below the field's range is raised to its lower end, here from 0 to 1.
  ip->typeField(0, "0");
  EXPECT_EQ(ip->text(), "1...255");
  const auto notes = takeNotes();
  // The three calls of typeField account for all of these. Setting the octets, setting the mask
  // and clearing by program send no change notice, unlike setText on an edit.
  EXPECT_EQ(std::count(notes.begin(), notes.end(), "command 1012 768"), 3);  // EN_CHANGE per typed field
}

TEST_F(ControlsTest, IpAddressReportsFocusOfTheWholeField) {
  // Qt gives the keyboard focus to a widget in the active window, so the form is shown and
  // activated before any focus is moved.
  form_.show(ShowCommand::Normal);
  form_.widget()->activateWindow();
  QApplication::setActiveWindow(form_.widget());
  auto* ip = form_.controlAs<IpAddress>(1012);
  auto* name = form_.controlAs<Edit>(1002);
  // Drops the notes from showing and activating the form, so the list checked below starts with
  // the first move of the focus.
  takeNotes();
  // The fields are found by object name, so renaming the inner edits would make this lookup return
  // null.
  ip->widget()->findChild<QLineEdit*>("field0")->setFocus();
  ip->widget()->findChild<QLineEdit*>("field2")->setFocus();  // within the field: no notice
  name->setFocus();
  const auto notes = takeNotes();
  // The name edit had the focus from the activation; it loses it first.
  EXPECT_EQ(notes, (std::vector<std::string>{"command 1002 512", "command 1012 256", "command 1012 512",
                                              "command 1002 256"}));
}

}  // namespace
}  // namespace qrv::framework::testing
