// The profile list control: columns and tips for each adapter kind and mode in both
// languages, the pictures, automatic switching on and off, and the signal column
// refreshed from scan-list replies (good, short, prefix names, a held lock).

#include "tests/ui/profile_list_fixture.h"

#include "platform/thread.h"
#include "tests/ui/program_application.h"

#include <QImage>

namespace qrv::ui::testing {
namespace {

namespace img = profiles::list_image;

// The tests set up adapters, options and stored profiles in the fixture, call show() to fill the
// list for one adapter, and compare the list's columns, rows, tips and picture numbers with
// expected text. The signal tests put a scan reply in scan_ and call refreshSignalColumn(), which
// matches the entries to the profile rows and sets a picture in each. When the refresh runs on a
// second thread, the test thread has to keep handling queued calls and moving the virtual clock
// until it is done. State set before show() decides which columns appear.
std::vector<std::string> tips(const framework::ListView& list) {
  std::vector<std::string> out;
  for (int c = 0; c < list.columnCount(); ++c) out.push_back(list.columnTip(c));
  return out;
}

// ---- Columns and tips

TEST_F(ProfileListTest, ColumnsAndTipsForEachAdapterKindAndMode) {
  // Zero means automatic switching is on, which gives the built-in wireless adapter its seventh
  // column. The name column pays for it: 174 - 22 = 152, so the total stays 450.
  options_->manualSwitch = 0;
  show(wlan());
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"Profile Name\"/152/left,"
            "\"Network Name\"/145/left,\"RSSI\"/65/left");
  EXPECT_EQ(tips(*list_), (std::vector<std::string>{
                              "This column shows which profile is used currently",
                              "Enable/Disable auto-switching with mouse click or space key",
                              "This column shows AP or Adhoc network selected in profile",
                              "IEEE 802.11 mode(a/b/g)",
                              "This column shows profile name",
                              "This column shows Network name(SSID)",
                              "This column shows current RSSI of wireless network",
                          }));
  // A wireless adapter that is not the built-in one never has the check-box column.
  AdapterEntry& other = adapters_[2];
  // manualSwitch is still 0 here, so the missing check-box column is due to the adapter and not to
  // the option.
  other.wireless = 1;
  show(other);
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"Profile Name\"/174/left,\"Network Name\"/145/left,"
            "\"RSSI\"/65/left");
  EXPECT_EQ(tips(*list_)[1], "This column shows AP or Adhoc network selected in profile");
  show(lan());
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"Profile Name\"/162/left,\"IP Type\"/75/left,"
            "\"IP Address\"/145/left");
  EXPECT_EQ(tips(*list_), (std::vector<std::string>{
                              "This column checks the profile matches current system setting",
                              "",
                              "",
                              "This column shows profile name",
                              "This column shows Manual IP or DHCP setting",
                              "This column shows IP Address in profile",
                          }));
}

class KoreanListViewTest : public ProfileListTest {
 protected:
  // The language goes in through the base constructor, so it is settled before SetUp runs.
  KoreanListViewTest() : ProfileListTest(common::Language::Korean) {}
};

TEST_F(KoreanListViewTest, KoreanHeadingsWidthsAndTips) {
  show(wlan());
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"프로파일 이름\"/164/left,\"네트워크 이름\"/145/left,"
            "\"신호강도\"/65/left");
  EXPECT_EQ(tips(*list_)[0], "현재 사용하고 있는 프로파일을 나타냅니다");
  // Without the check-box column the signal column is number 5; with it, number 6.
  EXPECT_EQ(tips(*list_)[5], "설정된 무선네트워크의 현재 신호강도를 나타냅니다");
  show(lan());
  EXPECT_EQ(list_->columnsText(),
            "\"\"/22/centre,\"\"/22/centre,\"\"/22/centre,\"프로파일 이름\"/155/left,\"종류\"/75/left,"
            "\"IP 주소\"/145/left");
  EXPECT_EQ(tips(*list_)[4], "수동 IP설정 혹은 자동 IP설정을 나타냅니다");
}

TEST_F(ProfileListTest, ImageListHoldsTwentyOnePicturesOfTheListSize) {
  EXPECT_EQ(view_->images().count(), img::kCount);
  EXPECT_EQ(view_->images().width(), 65);
  EXPECT_EQ(view_->images().height(), 17);
  EXPECT_TRUE(list_->labelTips());
}

TEST_F(ProfileListTest, ProgramBitmapsFillEveryPictureButTheBlankOne) {
  // The bitmaps must be in the resource table before setUp() runs, because the pictures are then
  // made from them.
  ASSERT_TRUE(addProgramResources(resources_));
  view_->setUp();
  for (int i = 0; i < img::kCount; ++i) {
    SCOPED_TRACE("picture " + std::to_string(i) + " (bitmap " + std::to_string(kListBitmaps[i]) + ")");
    const QImage picture = view_->images().image(i);
    // Stops the test on a missing or wrongly sized picture before the pixel loops run over it.
    ASSERT_EQ(picture.size(), QSize(65, 17));
    // Counts the pixels that are not fully transparent, so a picture drawn in any colour passes
    // and the blank one must have none.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) drawn += qAlpha(picture.pixel(x, y)) != 0;
    if (i == img::kBlank) {
      EXPECT_EQ(drawn, 0);
    } else {
      EXPECT_GT(drawn, 0);
    }
  }
}

// ---- Automatic switching on and off

TEST_F(ProfileListTest, AutoSwitchOnAddsTheCheckBoxColumnAndArmsTheTimer) {
  // The fourth argument is the profile's own auto-switch mark: 1 shows as picture 18 (A) and 0 as
  // 19 (B). Party builds its own ad hoc network and gets an empty cell instead.
  put("A", wireless("a-net", 0, 3, 1));
  put("B", wireless("b-net", 1, 3, 0));
  put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));
  putRoot("ManualSwitch", dw(1));
  show(wlan());
  // Moves the clock far enough that tickCount() - 60000, checked below, does not wrap below zero.
  clock_.runFor(90000);
  // Values other than zero, so that the reset by setAutoSwitch() can be seen.
  wlan().applyRepeat = 4;
  wlan().lostTick = 77;
  view_->setAutoSwitch(true);
  EXPECT_TRUE(enable_->checked());
  EXPECT_FALSE(disable_->checked());
  EXPECT_EQ(options_->manualSwitch.load(), 0u);
  EXPECT_EQ(dword("", "ManualSwitch"), 0u);
  EXPECT_EQ(wlan().applyRepeat.load(), 0u);
  EXPECT_EQ(wlan().lostTick.load(), 0u);
  EXPECT_EQ(wlan().timerArmed.load(), 1u);
  // The start is set 60000 ticks in the past, so a wait of that length counted from it is already
  // over when switching is turned on.
  EXPECT_EQ(wlan().timerStart.load(), clock_.tickCount() - 60000);
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[14] | [18] | [2] | [7] | A | a-net | ",
                                                          "[14] | [19] | [2] | [7] | B | b-net | ",
                                                          "[14] |  | [4] | [7] | Party | party | "}));
  EXPECT_EQ(list_->columnWidth(4), 152);
  EXPECT_EQ(list_->columnTip(1), "Enable/Disable auto-switching with mouse click or space key");
  EXPECT_EQ(view_->signalColumn(), 6);

  // Already on: only the radios.
  wlan().timerArmed = 0;
  // timerArmed was cleared just before, so a second arming would show up as 1.
  view_->setAutoSwitch(true);
  EXPECT_EQ(wlan().timerArmed.load(), 0u);
  EXPECT_EQ(list_->columnCount(), 7);
}

TEST_F(ProfileListTest, AutoSwitchOffKeepsOrDemotesTheActiveMarker) {
  // The row looks the same in both passes, picture 17. What differs is the stored name: with a
  // profile in effect A stays the active one, otherwise it moves to the candidate value and the
  // adapter's profile name is emptied.
  for (const uint32_t inEffect : {1u, 0u}) {
    SCOPED_TRACE(inEffect ? "a profile in effect" : "no profile in effect");
    put("A", wireless("a-net", 0));
    putRoot("ManualSwitch", dw(0));
    putRoot("ActiveProfile80211", sz("A", false));
    // Option and stored value must both say automatic before show(), or the list would not open
    // with the seven columns that are about to shrink to six.
    options_->manualSwitch = 0;
    wlan().profileInEffect = inEffect;
    wlan().profileName = "A";
    wlan().applyRepeat = 3;
    show(wlan());
    ASSERT_EQ(list_->columnCount(), 7);
    view_->setAutoSwitch(false);
    EXPECT_FALSE(enable_->checked());
    EXPECT_TRUE(disable_->checked());
    EXPECT_EQ(options_->manualSwitch.load(), 1u);
    EXPECT_EQ(dword("", "ManualSwitch"), 1u);
    EXPECT_EQ(wlan().applyRepeat.load(), 0u);
    EXPECT_EQ(list_->columnCount(), 6);
    EXPECT_EQ(list_->columnWidth(3), 174);
    EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[17] | [2] | [7] | A | a-net | "}));
    EXPECT_EQ(list_->columnTip(1), "This column shows AP or Adhoc network selected in profile");
    if (inEffect) {
      EXPECT_EQ(text("", "ActiveProfile80211"), "A");
      EXPECT_EQ(wlan().profileName.get(), "A");
    } else {
      EXPECT_FALSE(text("", "ActiveProfile80211"));
      EXPECT_EQ(text("", "CandidateProfile80211"), "A");
      EXPECT_EQ(wlan().profileName.get(), "");
    }
    // Stored values outlive a pass of the loop, so the profile and the candidate name are cleared
    // to keep them out of the next one.
    drop("A");
    putRoot("CandidateProfile80211", sz("", false));
  }
}

TEST_F(ProfileListTest, AutoSwitchOnOtherAdaptersMovesOnlyTheRadios) {
  AdapterEntry& other = adapters_[2];
  other.wireless = 1;
  for (AdapterEntry* a : {&other, &lan()}) {
    show(*a);
    const std::string before = list_->columnsText();
    view_->setAutoSwitch(true);
    EXPECT_TRUE(enable_->checked());
    // The option keeps its manual value although the "on" radio is checked: for these adapters the
    // call changes neither the option nor the columns.
    EXPECT_EQ(options_->manualSwitch.load(), 1u);
    EXPECT_EQ(list_->columnsText(), before);
    view_->setAutoSwitch(false);
    EXPECT_TRUE(disable_->checked());
  }
}

// ---- Signal column

TEST(SignalImage, ThresholdsGiveSixToOneBars) {
  // Each limit belongs to the stronger step: -40 still gives 13 and -41 gives 12; -80 gives 9 and
  // -81 gives 8.
  const std::pair<int32_t, int> cases[] = {{-20, 13}, {-40, 13}, {-41, 12}, {-50, 12}, {-55, 11},
                                           {-69, 10}, {-70, 10}, {-80, 9},  {-81, 8},  {-100, 8}};
  for (const auto& [rssi, image] : cases) EXPECT_EQ(signalImage(rssi), image) << rssi;
}

class SignalColumnTest : public ProfileListTest {
 protected:
  void SetUp() override {
    ProfileListTest::SetUp();
    // Only bands b and g, so Ship, whose band value is 2, can never match and keeps picture 14
    // even when "ship" is on the air.
    wlan().supportedBands = profiles::kBandBitB | profiles::kBandBitG;
    put("Office", wireless("office", 0));
    put("Off", wireless("off", 1));                      // a prefix of "office"
    put("Home", wireless("home", 2));                    // not in the scan
    put("Bee", wireless("bee", 3, 1));                   // band b
    put("Peer", wireless("peer", 4, 3, 0, 1));           // joins an ad hoc network
    put("Party", wireless("party", 0xFFFFFFFF, 3, 0, 0, 1));  // builds one
    put("Ship", wireless("ship", 5, 2));                 // unsupported
    show(wlan());
    // The tests below compare pictures by row position, so a different row order has to stop them
    // here.
    ASSERT_EQ(names(), (std::vector<std::string>{"Office", "Off", "Home", "Bee", "Peer", "Party", "Ship"}));
  }
  // Gives one picture number per row, from the top. A cell that has had no picture set reads as
  // -1, which differs from 14, the picture for a row without a usable network.
  std::vector<int> signal() {
    std::vector<int> out;
    for (int r = 0; r < list_->rowCount(); ++r) out.push_back(list_->cellImage(r, view_->signalColumn()));
    return out;
  }
};

TEST_F(SignalColumnTest, ScanEntriesGiveTheRowsTheirBars) {
  // Each entry is name, signal, band and network kind (1 infrastructure, 0 ad hoc). Bee takes -81
  // for picture 8, and Peer skips the -60 entry and takes -65 for 10. Party stays at 14 although
  // its name is found, since it builds its network.
  scan_ = scanReply({
      {"office", -40, 3, 1},
      {"bee", -81, 1, 1},
      {"bee", -30, 3, 1},    // same name on another band: not Bee's
      {"peer", -60, 3, 1},   // infrastructure: not the ad hoc row
      {"peer", -65, 3, 0},
      {"party", -40, 3, 0},
      {"ship", -40, 2, 1},
  });
  view_->refreshSignalColumn();
  // The prefix row takes the first entry that begins with its name.
  EXPECT_EQ(signal(), (std::vector<int>{13, 13, 14, 8, 10, 14, 14}));
}

TEST_F(SignalColumnTest, PrefixRowTakesTheLongerNetworkOnlyWhenItComesFirst) {
  // Names are compared over the profile's length only: "off" would also match "office", but its
  // own entry comes first and gives -75, picture 9. "office" does not match the shorter "off" and
  // takes -45, picture 12.
  scan_ = scanReply({{"off", -75, 3, 1}, {"office", -45, 3, 1}});
  view_->refreshSignalColumn();
  EXPECT_EQ(signal(), (std::vector<int>{12, 9, 14, 14, 14, 14, 14}));
}

TEST_F(SignalColumnTest, RepliesThatCannotBeTrustedLeaveTheColumn) {
  // Paints a known column first. Home gets 8 from -85, while the bad replies offer it -40, so
  // using one of them would turn its picture to 13.
  scan_ = scanReply({{"office", -40, 3, 1}, {"home", -85, 3, 1}});
  view_->refreshSignalColumn();
  const std::vector<int> shown = {13, 13, 8, 14, 14, 14, 14};
  ASSERT_EQ(signal(), shown);
  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> reply;
  };
  const Case cases[] = {
      {"no reply", std::nullopt},
      {"shorter than the count", std::vector<uint8_t>{1, 0}},
      {"no entry", scanReply({}, 0)},
      {"two announced, room for one", scanReply({{"home", -40, 3, 1}}, 2)},
      {"one announced, 99 bytes", scanReply({{"home", -40, 3, 1}}, 1, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scan_ = c.reply;
    view_->refreshSignalColumn();
    EXPECT_EQ(signal(), shown);
  }
}

TEST_F(ProfileListTest, WiredListKeepsItsAddressColumnWhenTheMonitorRefreshes) {
  put("Desk", wired(profiles::test::ip("10.0.0.2"), 1));
  show(lan());
  // The address is column 5 here, the same number the signal has in a six-column wireless list, so
  // a refresh that ignored the adapter kind would overwrite it.
  scan_ = scanReply({{"office", -40, 3, 1}});
  view_->refreshSignalColumn();
  EXPECT_EQ(list_->rowsText(), (std::vector<std::string>{"[14] | [3] | [15] | Desk | Manual IP | 10.0.0.2"}));
}

TEST_F(SignalColumnTest, EntryWithABadLengthEndsTheWalk) {
  auto reply = scanReply({{"office", -40, 3, 1}, {"home", -40, 3, 1}, {"bee", -40, 1, 1}});
  const uint32_t tooLong = 4000;
  // Skips the 4-byte count and the first 104-byte entry to reach the second one's length. 4000 is
  // far beyond the whole reply of 4 + 3 * 104 = 316 bytes.
  std::memcpy(reply.data() + 4 + 104, &tooLong, 4);  // the second entry runs past the reply
  scan_ = reply;
  view_->refreshSignalColumn();
  // Entries before the bad one still count: Office and Off get 13, while Home and Bee, at or
  // behind it, get 14.
  EXPECT_EQ(signal(), (std::vector<int>{13, 13, 14, 14, 14, 14, 14}));
  const uint32_t tooShort = 20;
  std::memcpy(reply.data() + 4, &tooShort, 4);  // the first entry is shorter than its fields
  scan_ = reply;
  view_->refreshSignalColumn();
  // The column is repainted with 14 and not left alone, unlike with a reply that is refused as a
  // whole.
  EXPECT_EQ(signal(), (std::vector<int>{14, 14, 14, 14, 14, 14, 14}));
}

TEST_F(SignalColumnTest, HeldListLockSkipsTheRefresh) {
  scan_ = scanReply({{"office", -40, 3, 1}});
  platform::Event held(clock_, true, false, "held");
  platform::Event release(clock_, true, false, "release");
  auto holder = platform::Thread::start(clock_, "list loader", [&] {
    listLock_.enter();
    held.set();
    release.wait(platform::kInfinite);
    listLock_.leave();
  });
  // Makes sure the other thread really has the lock before the refresh is tried.
  ASSERT_TRUE(held.wait(1000));
  view_->refreshSignalColumn();
  // Still -1 in each row: the refresh came back without waiting for the lock and set no picture.
  EXPECT_EQ(signal(), (std::vector<int>(7, -1)));
  release.set();
  // Once the thread has ended the lock is surely free, so the second refresh can go through.
  ASSERT_TRUE(holder->join(1000));
  view_->refreshSignalColumn();
  EXPECT_EQ(signal()[0], 13);
}

TEST_F(SignalColumnTest, RefreshFromTheMonitorThread) {
  scan_ = scanReply({{"office", -40, 3, 1}, {"home", -60, 3, 1}});
  std::atomic<bool> done{false};
  auto monitor = platform::Thread::start(clock_, "monitor", [&] {
    view_->refreshSignalColumn();
    done = true;
  });
  // The monitor's pictures reach the list through this thread's queue, so it must be served while
  // the monitor runs. The limit of 100 turns lets a stuck refresh fail at the join and not hang
  // the test.
  for (int i = 0; i < 100 && !done; ++i) {
    app_->handleQueued();
    clock_.runFor(1);
  }
  ASSERT_TRUE(monitor->join(1000));
  EXPECT_EQ(signal(), (std::vector<int>{13, 13, 11, 14, 14, 14, 14}));
}

TEST_F(SignalColumnTest, PicturesForRowsThatMovedMeanwhileAreDropped) {
  scan_ = scanReply({{"office", -40, 3, 1}, {"home", -60, 3, 1}});
  platform::Event queried(clock_, true, false, "queried");
  onQuery_ = [&] { queried.set(); };
  std::atomic<bool> done{false};
  auto monitor = platform::Thread::start(clock_, "monitor", [&] {
    view_->refreshSignalColumn();
    done = true;
  });
  // From here the monitor has begun its query with the old row order, and nothing it queues is
  // handled until the loop below.
  ASSERT_TRUE(queried.wait(1000));
  // The user moves Home up while the monitor works out the pictures for the old rows.
  list_->setSelection(2);
  profiles_->moveUp();
  for (int i = 0; i < 100 && !done; ++i) {
    app_->handleQueued();
    clock_.runFor(1);
  }
  ASSERT_TRUE(monitor->join(1000));
  EXPECT_EQ(names(), (std::vector<std::string>{"Office", "Home", "Off", "Bee", "Peer", "Party", "Ship"}));
  // Office did not move and has no picture either: the whole result is dropped, not just the rows
  // that changed places.
  EXPECT_EQ(signal(), (std::vector<int>(7, -1)));
  // The callback refers to the local event, which goes away before the fixture does.
  onQuery_ = nullptr;
  view_->refreshSignalColumn();
  // The next refresh uses the new order, so Home's 11 is now in the second row and Off's 13 in the
  // third.
  EXPECT_EQ(signal(), (std::vector<int>{13, 11, 13, 14, 14, 14, 14}));
}

}  // namespace
}  // namespace qrv::ui::testing
