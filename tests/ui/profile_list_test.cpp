// The profile list's operations over a real registry and the real list control: load
// and sort, the in-use row, moves with renumbering (and a failing write), delete,
// add and edit, the row buttons, the per-profile switching check box and the marks.

#include "tests/ui/profile_list_fixture.h"

#include "platform/thread.h"

namespace qrv::ui::testing {
namespace {

using profiles::test::ip;
namespace img = profiles::list_image;

// ---- Load and sort

TEST_F(ProfileListTest, LoadSortsOrderedThenWithoutOrderThenUnorderedThenUnsupported) {
  options_->manualSwitch = 0;  // with the check-box column
  // With no 802.11a bit set, Ship (band 2) becomes unsupported: its kind picture turns into 16 and
  // it sorts behind the unordered rows, although its stored Order of 1 is the lowest of the listed
  // profiles.
  wlan().supportedBands = profiles::kBandBitB | profiles::kBandBitG;  // no 802.11a
  put("Home", wireless("home-net", 5, 1));
  put("Office", wireless("office", 2));
  put("Lab", wireless("lab", 9, 3, 0));
  put("Hotel", wireless("hotel", std::nullopt));
  put("Stray", wireless("stray", 0xFFFFFFFF));  // Order -1 without building a network: last of the ordered
  put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));
  put("Ship", wireless("ship", 1, 2));      // 802.11a: not supported here
  put("Peer", wireless("peer", 4, 3, 1, 1));  // joins an ad hoc network
  put("Wired", wired(ip("10.0.0.5"), 1));    // another kind: not listed
  put("Strange", wireless("strange", 3, 7));  // a band no adapter has: unsupported, no band picture

  EXPECT_TRUE(show(wlan()));
  // A bracketed number is a picture index, other cells are text: use mark, check box, kind, band,
  // profile name, network name, signal. Orders 2, 4, 5 and 9 give Office, Peer, Home, Lab; Hotel
  // has no Order, Stray and Party hold -1, and the unsupported rows close the list. Lab was
  // written with Switch 0, hence 19 instead of 18, and the last four rows have an empty check-box
  // cell.
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{
                                   "[14] | [18] | [2] | [7] | Office | office | ",
                                   "[14] | [18] | [1] | [7] | Peer | peer | ",
                                   "[14] | [18] | [2] | [5] | Home | home-net | ",
                                   "[14] | [19] | [2] | [7] | Lab | lab | ",
                                   "[14] | [18] | [2] | [7] | Hotel | hotel | ",
                                   "[14] |  | [2] | [7] | Stray | stray | ",
                                   "[14] |  | [4] | [7] | Party | party | ",
                                   "[14] |  | [16] | [6] | Ship | ship | ",
                                   "[14] |  | [16] |  | Strange | strange | ",
                               }));
  // The stored orders are not touched by a load.
  EXPECT_EQ(orders({"Office", "Hotel", "Party"}), "2 - -1");
}

TEST_F(ProfileListTest, WirelessAdapterWithoutTheCheckBoxColumnAndAnUnsupportedWpaProfile) {
  wlan().wpaSupported = 0;
  Values wpa = wireless("corp", 1);
  // Replaces the Auth value 0 that wireless() wrote. Together with wpaSupported 0 this makes Corp
  // unsupported, so it drops behind Open although its Order is the lower one.
  wpa["Auth"] = dw(3);
  put("Corp", wpa);
  put("Open", wireless("open", 2));
  EXPECT_TRUE(show(wlan()));  // ManualSwitch 1: no check-box column
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[14] | [2] | [7] | Open | open | ",
                                                          "[14] | [16] | [7] | Corp | corp | "}));
}

TEST_F(ProfileListTest, WiredRowsShowIpTypeAndAddressAndTheMatchingProfileInUse) {
  lan().connected = 1;
  lan().dhcp = 0;
  lan().dnsAuto = 1;
  lan().configuredIp = ip("192.168.1.20");
  lan().subnetMask = ip("255.255.255.0");
  lan().gateway = 0;
  put("Desk", wired(ip("192.168.1.20"), 2));
  put("Dhcp", wired(0, 0xFFFFFFFF));
  put("Lab", wired(ip("10.1.2.3"), 1));
  put("Air", wireless("air", 1));

  EXPECT_TRUE(show(lan()));
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{
                                   "[14] | [3] | [15] | Lab | Manual IP | 10.1.2.3",
                                   "[17] | [3] | [15] | Desk | Manual IP | 192.168.1.20",
                                   "[14] | [3] | [15] | Dhcp | DHCP IP | ",
                               }));
  // The load itself writes the matched name and status into the adapter, and the page line below
  // is built from the same two texts.
  EXPECT_EQ(lan().profileName.get(), "Desk");
  EXPECT_EQ(lan().statusText.get(), "In use");
  EXPECT_EQ(page_.take(), (std::vector<std::string>{"lines Desk / In use"}));
}

TEST_F(ProfileListTest, PageLinesForEachAdapterState) {
  struct Case {
    const char* what;
    bool wireless;
    uint8_t exclusive;
    uint32_t connected;
    bool probe;
    const char* profileName;
    const char* expected;
  };
  // The store stays empty here, so no load can match a row and replace the profile name given in
  // the case. Some states override that name: "Cafe" gives way to N/A when exclusiveMode is 0, and
  // "Desk" to the cable or the analysing text.
  const Case cases[] = {
      {"wireless managed, no profile", true, 1, 1, false, "", "lines < No Profile Using > / Add and Apply the profile"},
      {"wireless managed, a profile", true, 1, 1, false, "Cafe", "lines Cafe / Stopped"},
      {"wireless not managed", true, 0, 1, false, "Cafe", "lines N/A / Quorvane doens't manage the profile"},
      {"wired unplugged", false, 1, 0, false, "Desk", "lines < Cable is unplugged > / Plug in cable for use"},
      {"wired analysing", false, 1, 1, true, "Desk",
       "lines Wait for processing / Analyzing network for automatic switching(Max 30Sec)"},
      {"wired waiting", false, 1, 1, false, "", "lines < No Profile Using > / Waiting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wireless cases use the third adapter with builtIn cleared, so that its own profileName
    // counts and not the ActiveProfile80211 marker.
    AdapterEntry& a = c.wireless ? adapters_[2] : lan();
    a.wireless = c.wireless ? 1 : 0;
    a.builtIn = 0;
    a.connected = c.connected;
    a.profileName = c.profileName;
    a.statusText = "Stopped";
    options_->exclusiveMode = c.exclusive;
    probeRunning_ = c.probe;
    // Drops what the previous round left in the log; the comparison after show() demands exactly
    // one line.
    page_.take();
    show(a);
    EXPECT_EQ(page_.take(), (std::vector<std::string>{c.expected}));
  }
}

TEST_F(ProfileListTest, ActiveMarkerMarksTheBuiltInAdaptersRowInUse) {
  options_->manualSwitch = 0;
  put("Home", wireless("home", 1));
  put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));
  // The marker lies in the root key, not in the profile's own key. It names an unordered profile
  // on purpose, to show that being in use does not depend on having a place in the order.
  putRoot("ActiveProfile80211", sz("Party", false));
  wlan().profileInEffect = 1;
  EXPECT_TRUE(show(wlan()));
  // An unordered profile in use: the check mark, and nothing in the check-box column.
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[14] | [18] | [2] | [7] | Home | home | ",
                                                          "[17] |  | [4] | [7] | Party | party | "}));
  EXPECT_EQ(wlan().profileName.get(), "Party");
  EXPECT_EQ(wlan().statusText.get(), "In use");
  // Another wireless adapter goes by its own profile name, not by the marker.
  AdapterEntry& other = adapters_[2];
  other.wireless = 1;
  other.supportedBands = 7;
  // Home is chosen because the marker still names Party: if the marker were used for this adapter,
  // the mark 17 would land on the wrong row.
  other.profileName = "Home";
  show(other);
  // The rows have six cells although manualSwitch is still 0, so this adapter is listed without
  // the check-box column.
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[17] | [2] | [7] | Home | home | ",
                                                          "[14] | [4] | [7] | Party | party | "}));
}

TEST_F(ProfileListTest, PreviousLayoutKeyMakesLoadFalseWhileCurrentProfilesAreListed) {
  put("Cafe", wireless("cafe", 1));
  // The two old keys differ in kind: OldOne has no ProfileVer at all, OldTwo carries 2.5 instead
  // of 3.0. Neither may appear as a row, and Cafe must still be listed although the load returns
  // false.
  put("OldOne", Values{{"SSID", sz("old")}, {"Order", dw(1)}});
  Values two = wireless("older", 2);
  two["ProfileVer"] = sz("2.5");
  put("OldTwo", two);
  EXPECT_FALSE(show(wlan()));
  EXPECT_EQ(names(), (std::vector<std::string>{"Cafe"}));
  // An old key is reported through the return value alone; the load must not also ask for a
  // rebuild of the list.
  EXPECT_FALSE(rebuild_.isSet());
  // Without any old key the load says so.
  drop("OldOne");
  drop("OldTwo");
  EXPECT_TRUE(show(wlan()));
}

TEST_F(ProfileListTest, NoRootKeyGivesAnEmptyListAndTrue) {
  EXPECT_TRUE(show(wlan()));
  EXPECT_EQ(list_->rowCount(), 0);
  // The columns are laid out even when there is no profile to show; six is the layout without the
  // check box.
  EXPECT_EQ(list_->columnCount(), 6);
}

// ---- Moves

TEST_F(ProfileListTest, MovesRenumberTheStoredOrdersFromZero) {
  struct Case {
    const char* what;
    int select;
    bool up;
    std::vector<std::string> rows;
    const char* stored;  // Orders of A, B, C
    int selection;
  };
  // Traced for "C up": row 2 changes places with row 1, giving A, C, B, and each row's position
  // becomes its Order, so A=0, C=1, B=2, which reads "0 2 1" in the key order A, B, C. At either
  // end of the list nothing is written, and the gaps in 2 5 9 survive.
  const Case cases[] = {
      {"C up", 2, true, {"A", "C", "B"}, "0 2 1", 1},
      {"A down", 0, false, {"B", "A", "C"}, "1 0 2", 1},
      {"A up at the top", 0, true, {"A", "B", "C"}, "2 5 9", 0},
      {"C down at the bottom", 2, false, {"A", "B", "C"}, "2 5 9", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // put() replaces the whole key, so each case starts again from 2 5 9 and not from the numbers
    // the previous case stored.
    put("A", wireless("a-net", 2));
    put("B", wireless("b-net", 5));
    put("C", wireless("c-net", 9));
    show(wlan());
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
    list_->setSelection(c.select);
    c.up ? profiles_->moveUp() : profiles_->moveDown();
    EXPECT_EQ(names(), c.rows);
    EXPECT_EQ(orders({"A", "B", "C"}), c.stored);
    // The selection travels with the moved row, so that repeated moves keep acting on the same
    // profile.
    EXPECT_EQ(list_->selection(), c.selection);
    // The entries carry the new orders too: a reload keeps the sequence.
    show(wlan());
    EXPECT_EQ(names(), c.rows);
  }
}

TEST_F(ProfileListTest, MoveKeepsUnorderedRowsOutOfTheOrderAndCarriesTheSignalPicture) {
  put("A", wireless("a-net", 2));
  put("B", wireless("b-net", 5));
  // The stored 7 does not count for a profile that builds its own network. The move writes -1 over
  // it, while B and A receive 0 and 1.
  put("Party", wireless("party", 7, 3, 0, 0, 1));  // builds an ad hoc network
  current_ = &wlan();
  show(wlan());
  // Column 5 is the signal column in the six-column layout. The picture is set by hand on B's row
  // and exists nowhere in the registry, so a move that rebuilt the rows from the stored values
  // would lose it.
  list_->setCell(1, 5, "", img::kSignalStrongest);
  list_->setSelection(1);
  profiles_->moveUp();
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A", "Party"}));
  EXPECT_EQ(list_->cellImage(0, 5), img::kSignalStrongest);
  // A had no signal picture, so its new row must show none; B's picture may not stay behind in row
  // 1.
  EXPECT_EQ(list_->cellImage(1, 5), -1);
  EXPECT_EQ(orders({"B", "A", "Party"}), "0 1 -1");
}

TEST_F(ProfileListTest, FailingRenumberWriteLeavesTheOldOrdersWhole) {
  for (const uint32_t nth : {1u, 2u, 3u, 6u, 7u}) {
    SCOPED_TRACE("fault at durable step " + std::to_string(nth));
    put("A", wireless("a-net", 2));
    put("B", wireless("b-net", 5));
    put("C", wireless("c-net", 9));
    show(wlan());
    list_->setSelection(2);
    // Armed after the keys are written and the list is loaded, and disarmed straight after the
    // move, so the fault can hit only the writes of moveUp().
    reg_->injectFault(nth);
    profiles_->moveUp();
    reg_->injectFault(0);
    // Renumbering is all or nothing: whichever of these steps fails, the three orders stay as they
    // were. A mixture such as "0 5 9" would mean that a part of the write got through.
    EXPECT_EQ(orders({"A", "B", "C"}), "2 5 9");
    EXPECT_TRUE(reg_->checkIntegrity());
    // The moved row is shown where the user put it; a reload shows the stored order.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "B"}));
    show(wlan());
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  }
}

// ---- Delete

TEST_F(ProfileListTest, DeleteRefusesTheProfileInUseAndAsksForTheOthers) {
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  put("C", wireless("c-net", 2));
  // The load marks B's row as in use because of this marker, and remove() then refuses it with a
  // plain OK box instead of the question.
  putRoot("ActiveProfile80211", sz("B", false));
  show(wlan());

  list_->setSelection(1);
  profiles_->remove();
  EXPECT_EQ(boxes_.asked, (std::vector<std::string>{
                              "exclamation ok [Quorvane (3.0107.0216.01)]: Can't delete the profile that is used currently"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(dword("B", "Order"));

  boxes_.asked.clear();
  // Answers are taken from the front, one per box: the first remove() meets No, the second Yes.
  // The selection survives the No, which is why the second call needs no new setSelection().
  boxes_.script = {framework::kIdNo, framework::kIdYes};
  list_->setSelection(2);
  profiles_->remove();  // No
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  profiles_->remove();  // Yes
  EXPECT_EQ(boxes_.asked, (std::vector<std::string>{"question yesno [Quorvane (3.0107.0216.01)]: Delete profile \"C\"?",
                                                     "question yesno [Quorvane (3.0107.0216.01)]: Delete profile \"C\"?"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  // text() returns nothing when the key cannot be opened or the value is missing, so this looks at
  // the registry and not just at the row.
  EXPECT_FALSE(text("C", "SSID"));
  EXPECT_EQ(orders({"A", "B"}), "0 1");  // the others keep their orders
  EXPECT_EQ(list_->selection(), -1);
  // The bare word means that no row button is enabled, which fits the selection of -1 after the
  // delete.
  EXPECT_EQ(page_.lines.back(), "buttons");

  boxes_.asked.clear();
  profiles_->remove();  // nothing selected: nothing asked
  EXPECT_TRUE(boxes_.asked.empty());
}

TEST_F(ProfileListTest, DeleteOfTheActiveProfileAfterItStoppedBeingInUse) {
  // The active marker names A, but the built-in adapter marks it in use only through the
  // marker; once another row is marked in use, A can go.
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  putRoot("ActiveProfile80211", sz("A", false));
  show(wlan());
  // Moves the mark 17 from A to B. Had remove() still held A to be in use, it would have shown the
  // refusal and kept both the row and the key.
  profiles_->markInUse(wlan(), "B");
  boxes_.script = {framework::kIdYes};
  list_->setSelection(0);
  profiles_->remove();
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
  EXPECT_FALSE(dword("A", "Order"));
}

// ---- Add and edit

TEST_F(ProfileListTest, AddAndEditPrepareTheRecordAndAskForTheEditorsPage) {
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  show(wlan());
  page_.take();
  // With power saving on, add() is expected to have the radio restarted once; the restartRadio
  // port of the fixture merely counts the call.
  wlan().powerSaving = 1;
  profiles_->add();
  EXPECT_EQ(restarts_, 1);
  // mode=2 stands for a new profile with an empty name, mode=1 further down for an existing one.
  // The entries are the listed profiles handed to the editor.
  EXPECT_EQ(page_.take(), (std::vector<std::string>{"connection (Disconnected)", "editor wireless \"\" mode=2 entries=A,B"}));
  EXPECT_EQ(profiles_->record().wireless.supportedBands.load(), 7u);

  wlan().powerSaving = 0;
  list_->setSelection(1);
  page_.take();
  profiles_->edit();
  // Editing sends no connection line; the request for the editor is the single thing the page
  // receives.
  EXPECT_EQ(page_.take(), (std::vector<std::string>{"editor wireless \"B\" mode=1 entries=A,B"}));
  EXPECT_EQ(profiles_->record().order, 1);

  put("Desk", wired(ip("10.0.0.2"), 1));
  show(lan());
  page_.take();
  profiles_->add();
  // The wired page gets no entries, although Desk is listed, and no connection line goes before
  // it.
  EXPECT_EQ(page_.take(), (std::vector<std::string>{"editor tcpip \"\" mode=2 entries="}));
  EXPECT_EQ(traced("list").back(), "list: editor asked: tcpip page for a new profile");
}

TEST_F(ProfileListTest, EditOfAVanishedProfileSaysSoAndDropsItsRow) {
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  show(wlan());
  // The key disappears behind the list's back: the row for B is still there and can be selected
  // until edit() finds that its profile is gone.
  drop("B");
  list_->setSelection(1);
  page_.take();
  profiles_->edit();
  EXPECT_EQ(boxes_.asked, (std::vector<std::string>{"exclamation ok [Quorvane (3.0107.0216.01)]: Profile is not exist."}));
  EXPECT_EQ(names(), (std::vector<std::string>{"A"}));
  // rfind with position 0 compares at the start of the line only, so npos means that the line does
  // not begin with "editor". Other lines, such as the button updates, are allowed.
  for (const auto& line : page_.take()) EXPECT_EQ(line.rfind("editor", 0), std::string::npos) << line;
}

// ---- Buttons

TEST_F(ProfileListTest, SelectionEnablesTheRowButtons) {
  wlan().supportedBands = profiles::kBandBitB | profiles::kBandBitG;
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));
  put("Ship", wireless("ship", 2, 2));
  show(wlan());
  ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "Party", "Ship"}));
  struct Case {
    int row;
    uint32_t applying;
    const char* buttons;
  };
  // Rows are A, B, Party, Ship. A has no row above it, so "up" is missing. B can move up, but not
  // down past the unordered Party. In the last case B is selected while the adapter applies a
  // profile, which takes away "apply" and leaves the rest.
  const Case cases[] = {
      {0, 0, "buttons apply edit delete down"},
      {1, 0, "buttons apply edit delete up"},  // the next row stands outside the order
      {2, 0, "buttons apply edit delete"},
      {3, 0, "buttons delete"},               // unsupported: only delete
      {1, 1, "buttons edit delete up"},        // the adapter is applying
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    wlan().applying = c.applying;
    // Clearing the selection first makes the click a real change of selection. The "buttons" line
    // this causes is thrown away by the take() that follows.
    list_->setSelection(-1);
    page_.take();
    list_->clickCell(c.row, 4);
    const auto lines = page_.take();
    ASSERT_FALSE(lines.empty());
    // A click may log more than one line, since the host passes on both the selection change and
    // the click; the last one is the state the page ends up with.
    EXPECT_EQ(lines.back(), c.buttons);
  }
  list_->setSelection(-1);
  EXPECT_EQ(page_.take(), (std::vector<std::string>{"buttons"}));
}

TEST_F(ProfileListTest, WiredApplyNeedsTheCableAndNoProbe) {
  put("Desk", wired(ip("10.0.0.2"), 1));
  // Desk is the single row, so neither move button can appear. Pulling the cable or a running
  // probe each costs "apply" and nothing else.
  for (const auto& [connected, probe, expected] :
       {std::tuple{1u, false, "buttons apply edit delete"}, std::tuple{0u, false, "buttons edit delete"},
        std::tuple{1u, true, "buttons edit delete"}}) {
    lan().connected = connected;
    probeRunning_ = probe;
    show(lan());
    page_.take();
    list_->setSelection(0);
    const auto lines = page_.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), expected);
  }
}

// ---- Switching check box

TEST_F(ProfileListTest, CheckBoxColumnClickAndSpaceFlipTheSwitchValue) {
  options_->manualSwitch = 0;
  wlan().supportedBands = profiles::kBandBitB | profiles::kBandBitG;
  put("A", wireless("a-net", 0, 3, 0));
  put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));
  put("Ship", wireless("ship", 2, 2, 0));
  show(wlan());
  ASSERT_EQ(names(), (std::vector<std::string>{"A", "Party", "Ship"}));
  // Brings the virtual tick count well above 60000, so that the backdated start time expected
  // below, now - 60000, does not wrap around below zero.
  clock_.runFor(100000);
  const uint32_t now = clock_.tickCount();

  // Column 1 is the check box in the seven-column layout. The click also selects row A, which the
  // space key relies on afterwards.
  list_->clickCell(0, 1);
  EXPECT_EQ(list_->cellImage(0, 1), img::kSwitchOn);
  EXPECT_EQ(dword("A", "Switch"), 1u);
  EXPECT_EQ(wlan().timerArmed.load(), 1u);
  // Switching a profile on arms the adapter's timer with a start 60000 ticks in the past, not at
  // the moment of the click.
  EXPECT_EQ(wlan().timerStart.load(), now - 60000);

  list_->pressKey(framework::kVkSpace);  // the selected row, A
  EXPECT_EQ(list_->cellImage(0, 1), img::kSwitchOff);
  EXPECT_EQ(dword("A", "Switch"), 0u);

  list_->clickCell(0, 4);  // another column: no flip
  EXPECT_EQ(dword("A", "Switch"), 0u);
  // Both profiles were stored with Switch 0, so a click that wrongly flipped them would show up as
  // 1.
  list_->clickCell(1, 1);  // unordered
  list_->clickCell(2, 1);  // unsupported
  EXPECT_EQ(dword("Party", "Switch"), 0u);
  EXPECT_EQ(dword("Ship", "Switch"), 0u);
  EXPECT_EQ(list_->cellImage(1, 1), -1);

  // Manual switching: no check-box column, and the space key changes nothing.
  options_->manualSwitch = 1;
  // The changed option takes effect with this reload, which removes the check-box column.
  show(wlan());
  list_->setSelection(0);
  list_->pressKey(framework::kVkSpace);
  EXPECT_EQ(dword("A", "Switch"), 0u);
}

TEST_F(ProfileListTest, TurnOnAutoSwitchActsOnlyOnAnOffSwitch) {
  options_->manualSwitch = 0;
  put("A", wireless("a-net", 0, 3, 0));
  put("B", wireless("b-net", 1, 3, 1));
  show(wlan());
  // Unlike a click this call does not toggle: A goes from 0 to 1, while B, already 1, must not
  // fall back to 0.
  profiles_->turnOnAutoSwitch("A");
  profiles_->turnOnAutoSwitch("B");
  EXPECT_EQ(dword("A", "Switch"), 1u);
  EXPECT_EQ(dword("B", "Switch"), 1u);  // stays on
  EXPECT_EQ(list_->cellImage(1, 1), img::kSwitchOn);
}

// ---- Marks

TEST_F(ProfileListTest, MarksInUseAndApplyingFollowTheShownAdapterOnly) {
  put("A", wireless("a-net", 0));
  put("B", wireless("b-net", 1));
  put("C", wireless("c-net", 2));
  show(wlan());
  // Reads the pictures of column 0 from top to bottom: 14 is an unmarked row, 17 the profile in
  // use, 20 the one being applied. Each number is followed by a space, so the expected texts end
  // with one too.
  auto marks = [&] {
    std::string s;
    for (int r = 0; r < list_->rowCount(); ++r) s += std::to_string(list_->cellImage(r, 0)) + " ";
    return s;
  };
  profiles_->markInUse(wlan(), "B");
  EXPECT_EQ(marks(), "14 17 14 ");
  profiles_->markInUse(lan(), "C");  // not the shown adapter
  EXPECT_EQ(marks(), "14 17 14 ");

  // While a profile is in effect, marking C as applying leaves the 17 on B. With profileInEffect 0
  // the next call, given an empty name, clears both marks.
  wlan().profileInEffect = 1;
  profiles_->markApplying(wlan(), "C");
  EXPECT_EQ(marks(), "14 17 20 ");
  wlan().profileInEffect = 0;
  profiles_->markApplying(wlan(), "");
  EXPECT_EQ(marks(), "14 14 14 ");

  // From a worker thread: handed to the user-interface thread while it runs its loop.
  std::atomic<bool> done{false};
  // The lambda captures done by reference, so the worker has to end before this test returns; the
  // join below sees to that. done is set only after markApplying() has come back.
  auto worker = platform::Thread::start(clock_, "apply worker", [&] {
    profiles_->markApplying(wlan(), "A");
    done = true;
  });
  // handleQueued() runs the handed-over work on this thread, and runFor(1) moves the virtual clock
  // on so the worker can proceed. The limit of 100 rounds turns a lost hand-over into a failed
  // check instead of an endless loop.
  for (int i = 0; i < 100 && !done; ++i) {
    app_->handleQueued();
    clock_.runFor(1);
  }
  EXPECT_TRUE(worker->join(1000));
  EXPECT_EQ(marks(), "20 14 14 ");
}

// ---- Korean

class KoreanProfileListTest : public ProfileListTest {
 protected:
  // The language must be chosen in the constructor, because SetUp() already passes the catalogue
  // to the view that makes the headings.
  KoreanProfileListTest() : ProfileListTest(common::Language::Korean) {}
};

TEST_F(KoreanProfileListTest, KoreanNameAndHeadings) {
  options_->manualSwitch = 0;
  // The key name itself is Korean, so writing, sorting, drawing and deleting are tried with text
  // outside ASCII. Order 1 puts it below Home.
  put("사무실 무선랜", wireless("사무실", 1));
  put("Home", wireless("home", 0));
  EXPECT_TRUE(show(wlan()));
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[14] | [18] | [2] | [7] | Home | home | ",
                                                          "[14] | [18] | [2] | [7] | 사무실 무선랜 | 사무실 | "}));
  // Each column reads as heading, width and alignment. The four picture columns have empty
  // headings; there are seven columns because manualSwitch is 0.
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"프로파일 이름\"/142/left,"
            "\"네트워크 이름\"/145/left,\"신호강도\"/65/left");
  boxes_.script = {framework::kIdYes};
  list_->setSelection(1);
  profiles_->remove();
  EXPECT_EQ(boxes_.asked.back(),
            "question yesno [Quorvane (3.0107.0216.01)]: 프로파일 \"사무실 무선랜\" 을(를) 삭제하시겠습니까?");
  EXPECT_EQ(names(), (std::vector<std::string>{"Home"}));
}

}  // namespace
}  // namespace qrv::ui::testing
