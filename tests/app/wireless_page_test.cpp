// The editor's wireless page through the whole program on virtual time: its templates,
// the scan list (merged access points, the filter, the registered-profile column, the
// heading sorts), picking a row, the bands of the adapter, every enabling rule, the key
// checks with their messages, the way on to the TCP/IP page and back, the Inspector's
// command, a lost device, and what the save finally stores.

#include "tests/app/startup_fixture.h"

#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/messages.h"
#include "profiles/registry_layout.h"
#include "ui/scan_dialog.h"
#include "ui/tcpip_page.h"
#include "ui/wireless_page.h"

#include <algorithm>

namespace qrv::app::testing {
namespace {

using framework::CheckButton;
using framework::ComboBox;
using ui::WirelessPage;

// Two access points of "Corp" (the stronger on channel 1), its guest network, an open
// home network on 802.11b, and an ad hoc cell.
constexpr const char* kAir = R"(
[[networks]]
ssid = "Corp"
bssid = "00:A0:C9:00:00:01"
channel = 6
band = "g"
encryption = "wep"
wep_key = "436F727057657044656D6F3133"
rssi = -72

[[networks]]
ssid = "Corp"
bssid = "00:A0:C9:00:00:02"
channel = 1
band = "g"
encryption = "wep"
wep_key = "436F727057657044656D6F3133"
rssi = -45

[[networks]]
ssid = "Corp-Guest"
bssid = "00:A0:C9:00:00:03"
channel = 11
band = "g"
rssi = -66

[[networks]]
ssid = "home"
bssid = "00:00:0C:12:34:56"
channel = 3
band = "b"
rssi = -85

[[networks]]
ssid = "peers"
bssid = "02:11:22:33:44:55"
channel = 10
band = "b"
mode = "adhoc"
rssi = -55
)";

// Stored profiles: "Office" names Corp on 802.11g (so Corp and Corp-Guest); "Office b"
// is of another band and "Party" builds its own ad hoc network: neither is named. Of
// the two ad hoc profiles of "peers" only the one that joins the cell is named.
constexpr const char* kStored = R"(
[[stored.profiles]]
name = "Office"
kind = "wireless"
ssid = "Corp"
band = "g"

[[stored.profiles]]
name = "Office b"
kind = "wireless"
ssid = "Corp"
band = "b"

[[stored.profiles]]
name = "Party"
kind = "wireless"
ssid = "Corp"
band = "g"
mode = "adhoc"
construct_adhoc = true

[[stored.profiles]]
name = "Peer"
kind = "wireless"
ssid = "peers"
band = "b"
mode = "adhoc"

[[stored.profiles]]
name = "Host"
kind = "wireless"
ssid = "peers"
band = "b"
mode = "adhoc"
construct_adhoc = true
)";

// `extra` follows the adapter's lines (more of them, or a timeline).
std::string editorNotebook(const std::string& bands = R"(["b", "g"])", const std::string& locale = "1033",
                           const std::string& extra = "") {
  // A bare line in extra, such as radio = false, still belongs to the adapter's table, because no
  // new heading comes before it. Text that opens its own table, such as the [[timeline]] of the
  // removed-device test, ends the adapter's table, so bare adapter lines have to stand in front of
  // it.
  AdapterSpec wlan = editorWireless("Built-in Wireless", bands);
  wlan.more = extra;
  return NotebookBuilder()
      .machine("locale = " + locale)
      .adapter(wlan)
      .then(std::string(kAir) + kStored + "\n[services]\nwzcsvc = \"stopped\"");
}

// The helpers look pages and controls up again at each call instead of keeping pointers, because
// some tests call restart() and start() in a loop and the objects of an earlier run must not be
// used again. They read and drive the real controls, so a test sees what the page's own handlers
// leave behind.
class WirelessPageTest : public StartupTest {
 protected:
  // Call this after start() has returned running: the page is found by its key and must be a
  // WirelessPage, since the result is handed out as a reference. The same holds for tcpip().
  WirelessPage& page() {
    auto* p = dynamic_cast<WirelessPage*>(program_->page(ui::kWirelessPage.key));
    EXPECT_NE(p, nullptr);
    return *p;
  }
  ui::TcpIpPage& tcpip() { return *dynamic_cast<ui::TcpIpPage*>(program_->page(ui::kTcpIpPage.key)); }
  // Tests compare this pointer with &page(), &tcpip() or program_->view() to tell which of the
  // three is in front.
  framework::Window* active() { return program_->frame()->activeView(); }

  // The record begins with the data of the first adapter, so a test sets just the fields it is
  // about. The tests that open a stored profile take this record too and change editMode, name and
  // previousName.
  profiles::ProfileRecord newRecord() {
    profiles::ProfileRecord record;
    record.wireless = program_->adapters().at(0);
    record.editMode = profiles::kEditNew;
    return record;
  }
  /// Opens the editor for `record` and lets the page settle.
  void openEditor(const profiles::ProfileRecord& record) {
    program_->editProfile(record);
    runFor(10);
    // ASSERT_EQ needs a function that returns void, and it leaves only this helper. The calling
    // test goes on with its next line.
    ASSERT_EQ(active(), &page());
  }
  void openNew() { openEditor(newRecord()); }

  framework::Control* c(int id) { return page().control(id); }
  std::string text(int id) { return c(id)->text(); }
  bool checked(int id) { return page().controlAs<CheckButton>(id)->checked(); }
  bool enabled(int id) { return c(id)->enabled(); }
  ComboBox& box(int id) { return *page().controlAs<ComboBox>(id); }
  // Reads the data of the selected item, not its text, so results do not depend on the locale: a
  // channel gives its number and a band its constant. The box must have a selection. It also works
  // for the channel box, which is hidden but filled.
  uint32_t boxValue(int id) { return static_cast<uint32_t>(box(id).itemData(box(id).selection())); }
  /// Chooses the item with value `v` as the user would.
  void choose(int id, uint32_t v) {
    for (int i = 0; i < box(id).count(); ++i) {
      if (box(id).itemData(i) == v) return box(id).choose(i);
    }
    // A missing value is reported as a failure of the test. The box then keeps its former
    // selection and the test runs on.
    ADD_FAILURE() << "no item " << v << " in " << id;
  }
  void click(int id) {
    // The check button type is tried first. For an id such as kNext that gives null, and the
    // button is clicked as a push button instead.
    if (auto* b = page().controlAs<CheckButton>(id)) return b->click();
    page().controlAs<framework::PushButton>(id)->click();
  }
  void type(int id, const std::string& t) { page().controlAs<framework::Edit>(id)->type(t); }
  ui::ScanListView& list() { return *page().controlAs<ui::ScanListView>(WirelessPage::kList); }
  // Column 3 holds the network name. The names come in the order shown, so filter and sort checks
  // can compare this short list instead of the full row texts.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int r = 0; r < list().rowCount(); ++r) out.push_back(list().cellText(r, 3));
    return out;
  }
  // With no message box so far the result is an empty string, so a search in it fails as an
  // ordinary expectation instead of reading past an empty list.
  std::string lastMessage() {
    const auto boxes = traced("msgbox");
    return boxes.empty() ? "" : boxes.back();
  }
  // Joins the lines of every category, for checks that a key appears nowhere. The newline after
  // each line keeps the end of one and the start of the next from forming a false match.
  std::string allTrace() const {
    std::string all;
    for (const auto& l : trace_.lines()) all += l + "\n";
    return all;
  }
  /// Ticks Enable Key and chooses authentication, encryption and index.
  void keySettings(uint32_t auth, uint32_t encryption, uint32_t index) {
    // A click toggles the box, so it is clicked only when it is not ticked yet; this lets a test
    // call the helper repeatedly on one open page. The index comes last because authentication and
    // encryption decide whether its box is enabled. It is set even when disabled, as with the
    // values 0, 0, 1.
    if (!checked(WirelessPage::kEnableKey)) click(WirelessPage::kEnableKey);
    choose(WirelessPage::kAuth, auth);
    choose(WirelessPage::kEncryption, encryption);
    choose(WirelessPage::kIndex, index);
  }
};

// Each locale runs a whole program of its own: 1033 must give template 196 and 1042 template 103.
// The expected tab order holds just one of the three filters, the ticked one, and leaves out the
// channel box, which is hidden.
TEST_F(WirelessPageTest, BothTemplatesCarryEveryControlInTabOrderWithNextAsDefault) {
  struct Case {
    const char* locale;
    int templateId;
    std::vector<std::pair<int, std::string>> texts;
    // One entry per column as heading text, width and alignment: "RSSI"/65/left is a column titled
    // RSSI, 65 wide. The first three columns have empty titles.
    std::string headings;
    std::string authItems;
  } cases[] = {
      {"1033", 196,
       {{1400, "Profile"}, {1402, "Network Device"}, {1404, "Wireless Network"}, {WirelessPage::kFilterAp, "AP"},
        {WirelessPage::kFilterAdhoc, "AdHoc"}, {WirelessPage::kFilterBoth, "AP / AdHoc"},
        {WirelessPage::kRefresh, "Refresh"}, {1410, "Setting"}, {WirelessPage::kSsidLabel, "Network Name :"},
        {WirelessPage::kBandLabel, "Wireless Mode :"}, {WirelessPage::kModeLabel, "Network Mode :"},
        {WirelessPage::kChannelLabel, "?? :"}, {WirelessPage::kBuildAdhoc, "Set AdHoc(peer-to-peer) mode"},
        {WirelessPage::kSwitching, "Include in auto-switching"}, {1430, "Network Key"},
        {WirelessPage::kEnableKey, "Enable Key"}, {WirelessPage::kAuthLabel, "Authentication :"},
        {WirelessPage::kEncryptionLabel, "Encryption :"}, {WirelessPage::kIndexLabel, "Index :"},
        {WirelessPage::kKeyLabel, "Network Key :"}, {WirelessPage::kConfirmLabel, "Confirm Key :"},
        {WirelessPage::kCancel, "Cancel(&C)"}, {WirelessPage::kNext, "Next(&N)"}},
       R"(""/24/left,""/22/left,""/22/left,"Network Name"/165/left,"Registered Profile"/160/left,)"
       R"("RSSI"/65/left,"Ch."/40/centre)",
       "Open Shared"},
      {"1042", 103,
       {{1400, "프로파일"}, {1402, "네트워크 카드"}, {1404, "무선 네트워크"}, {WirelessPage::kFilterAp, "AP"},
        {WirelessPage::kFilterAdhoc, "AdHoc"}, {WirelessPage::kFilterBoth, "AP / AdHoc"},
        {WirelessPage::kRefresh, "새로고침"}, {1410, "설정"}, {WirelessPage::kSsidLabel, "네트워크 이름  :"},
        {WirelessPage::kBandLabel, "네트워크 연결  :"}, {WirelessPage::kModeLabel, "네트워크 구분 :"},
        {WirelessPage::kChannelLabel, "채널 :"}, {WirelessPage::kBuildAdhoc, "AdHoc(피어-투-피어)를 구성합니다"},
        {WirelessPage::kSwitching, "자동 스위칭 기능을 사용합니다"}, {1430, "무선 네트워크 키"},
        {WirelessPage::kEnableKey, "암호화 사용"}, {WirelessPage::kAuthLabel, "네트워크 인증 :"},
        {WirelessPage::kEncryptionLabel, "데이터 암호화 :"}, {WirelessPage::kIndexLabel, "키    :"},
        {WirelessPage::kKeyLabel, "네트워크 키    :"}, {WirelessPage::kConfirmLabel, "확인              :"},
        {WirelessPage::kCancel, "취소(&C)"}, {WirelessPage::kNext, "다음(&N)"}},
       R"(""/24/left,""/22/left,""/22/left,"무선네트워크 이름"/165/left,"등록된 프로파일"/160/left,)"
       R"("신호강도"/65/left,"채널"/40/centre)",
       "개방 모드 공유 모드"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.locale);
    ASSERT_EQ(start(editorNotebook(R"(["b", "g"])", k.locale)), StartResult::running);
    openNew();
    EXPECT_EQ(page().templateId(), k.templateId);
    // The id is printed on failure, since the text alone may not tell which control is wrong.
    for (const auto& [id, t] : k.texts) EXPECT_EQ(text(id), t) << id;
    EXPECT_EQ(list().columnsText(), k.headings);
    std::string auth;
    for (int i = 0; i < box(WirelessPage::kAuth).count(); ++i) {
      // The separator goes in front of every item but the first, so two items give "Open Shared"
      // with no blank at either end. The comparison therefore covers the order of the items as
      // well.
      auth += (i ? " " : "") + box(WirelessPage::kAuth).itemText(i);
    }
    EXPECT_EQ(auth, k.authItems);
    // Compares the control itself, not its caption. The key test relies on this when it presses
    // Enter in place of clicking Next.
    EXPECT_EQ(page().defaultButton(), c(WirelessPage::kNext));
    // The channel box is there but never shown; both key edits hide what is typed.
    EXPECT_FALSE(c(WirelessPage::kChannel)->visible());
    EXPECT_TRUE(page().controlAs<framework::Edit>(WirelessPage::kKey)->password());
    EXPECT_TRUE(page().controlAs<framework::Edit>(WirelessPage::kConfirm)->password());
    // A new profile: Tab runs name, filters, Refresh, list, the settings, Enable Key and
    // the buttons (the key boxes wait for Enable Key).
    EXPECT_EQ(page().tabOrder(),
              (std::vector<int>{WirelessPage::kName, WirelessPage::kFilterAp, WirelessPage::kRefresh,
                                WirelessPage::kList, WirelessPage::kSsid, WirelessPage::kBand, WirelessPage::kMode,
                                WirelessPage::kBuildAdhoc, WirelessPage::kSwitching, WirelessPage::kEnableKey,
                                WirelessPage::kCancel, WirelessPage::kNext}));
    // Ends this program so that the next pass can call start() with another notebook.
    restart();
  }
}

// In the row texts a bracketed number is a picture and the rest is text. Against the networks
// above, the first column is [2] for access points and [1] for the ad hoc cell, the second is
// filled only for Corp, the one encrypted network, and the third is [6] for 802.11g and [4] for
// 802.11b. The signal pictures run from [7] at -85 dBm to [11] at -45 dBm.
TEST_F(WirelessPageTest, TheScanListMergesAccessPointsFiltersAndNamesRegisteredProfiles) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  EXPECT_TRUE(checked(WirelessPage::kFilterAp));
  // Access points only, by name: Corp once with its stronger access point (-45 dBm,
  // five bars, channel 1); Office names Corp and Corp-Guest, the other two profiles
  // are of another band or build their own network.
  EXPECT_EQ(list().rowsText(), (std::vector<std::string>{
                                   "[2] | [3] | [6] | Corp | <Office>  | [11] | 1",
                                   "[2] |  | [6] | Corp-Guest | <Office>  | [9] | 11",
                                   "[2] |  | [4] | home |  | [7] | 3",
                               }));
  click(WirelessPage::kFilterAdhoc);
  runFor(10);
  // Host has the same network name and band as Peer but builds its own network, so it must not
  // appear beside it.
  EXPECT_EQ(list().rowsText(), (std::vector<std::string>{"[1] |  | [4] | peers | <Peer>  | [10] | 10"}));
  click(WirelessPage::kFilterBoth);
  runFor(10);
  EXPECT_EQ(names(), (std::vector<std::string>{"Corp", "Corp-Guest", "home", "peers"}));
  // Filter value 0 stands for both kinds together.
  EXPECT_EQ(page().filter(), 0);
  // Each heading click flips its direction: by signal, then the other way round.
  list().clickHeading(5);
  // The first click puts the weakest signal on top: -85, -66, -55 and -45 dBm. Corp counts with
  // -45, the value of its merged row, not with the -72 of its other access point.
  EXPECT_EQ(names(), (std::vector<std::string>{"home", "Corp-Guest", "peers", "Corp"}));
  list().clickHeading(5);
  EXPECT_EQ(names(), (std::vector<std::string>{"Corp", "peers", "Corp-Guest", "home"}));
  // By mode (shown with both kinds): access points first, then the ad hoc cell.
  list().clickHeading(0);
  // Only the end of the list is checked, because the three access points are equal in mode and
  // their order among themselves is not what this heading decides.
  EXPECT_EQ(names().back(), "peers");
  list().clickHeading(0);
  EXPECT_EQ(names().front(), "peers");
  // Refresh keeps the filter; after a filter to access points the mode heading does nothing.
  click(WirelessPage::kRefresh);
  runFor(10);
  EXPECT_EQ(page().filter(), 0);
  click(WirelessPage::kFilterAp);
  runFor(10);
  // Read after the filter has settled, so that nothing but the heading click lies between the two
  // lists.
  const auto before = names();
  list().clickHeading(0);
  EXPECT_EQ(names(), before);
}

TEST_F(WirelessPageTest, TheAdaptersBandsGiveTheBandBoxAndANewProfilesChannel) {
  struct Case {
    const char* bands;
    std::vector<std::string> items;
    uint32_t band;
    uint32_t channel;
  } cases[] = {
      {R"(["a"])", {"802.11a"}, WirelessPage::kBandA, 56},
      {R"(["b", "g"])", {"802.11b", "802.11g"}, WirelessPage::kBandG, 11},
      {R"(["g", "a", "b"])", {"802.11a", "802.11b", "802.11g"}, WirelessPage::kBandG, 11},
      {R"(["b"])", {"802.11b"}, WirelessPage::kBandB, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bands);
    ASSERT_EQ(start(editorNotebook(k.bands)), StartResult::running);
    openNew();
    std::vector<std::string> items;
    for (int i = 0; i < box(WirelessPage::kBand).count(); ++i) items.push_back(box(WirelessPage::kBand).itemText(i));
    EXPECT_EQ(items, k.items);
    EXPECT_EQ(boxValue(WirelessPage::kBand), k.band);
    EXPECT_EQ(boxValue(WirelessPage::kChannel), k.channel);
    // Next stores the band and the channel's frequency.
    type(WirelessPage::kSsid, "typed");
    click(WirelessPage::kNext);
    runFor(10);
    // This must hold before the record is read, because Next is what carries the boxes over into
    // it.
    ASSERT_EQ(active(), &tcpip());
    const auto& w = program_->editorRecord().wireless;
    EXPECT_EQ(w.networkType, k.band);
    // The record holds kHz, not the channel number. Channel 56 is 5000 + 5 * 56 = 5280 MHz, and
    // channel 11 is 2407 + 5 * 11 = 2462 MHz.
    EXPECT_EQ(w.frequencyKHz, k.band == WirelessPage::kBandA ? 5280000u : 2462000u);
    restart();
  }
}

TEST_F(WirelessPageTest, AChannelTheBandDoesNotListIsKeptAtTheTopOfTheChannelBox) {
  ASSERT_EQ(start(editorNotebook(R"(["a", "b", "g"])")), StartResult::running);
  // The record is opened as an existing profile, so the page has to show the stored band and
  // channel instead of the defaults of a new one, which would be 802.11g and channel 11 on this
  // adapter.
  profiles::ProfileRecord r = newRecord();
  r.editMode = profiles::kEditExisting;
  r.name = r.previousName = "Lab";
  r.wireless.ssid = "lab";
  r.wireless.networkType = WirelessPage::kBandA;
  r.wireless.frequencyKHz = 5170000;  // channel 34
  openEditor(r);
  EXPECT_EQ(boxValue(WirelessPage::kBand), WirelessPage::kBandA);
  EXPECT_EQ(box(WirelessPage::kChannel).itemText(0), "34");
  EXPECT_EQ(box(WirelessPage::kChannel).selection(), 0);
  // Thirteen items are the twelve channels of the band and the kept channel 34 in front of them.
  EXPECT_EQ(box(WirelessPage::kChannel).count(), 13);
  click(WirelessPage::kNext);
  runFor(10);
  // Opening a profile and pressing Next without a change must give back the same frequency: 5000 +
  // 5 * 34 = 5170 MHz.
  EXPECT_EQ(program_->editorRecord().wireless.frequencyKHz, 5170000u);
  // A band chosen anew starts on its own first channel.
  tcpip().previous();
  runFor(10);
  // Choosing another band refills the channel box. Channel 34 was kept for the stored band and
  // must not follow into 802.11b.
  choose(WirelessPage::kBand, WirelessPage::kBandB);
  EXPECT_EQ(boxValue(WirelessPage::kChannel), 11u);
  click(WirelessPage::kNext);
  runFor(10);
  EXPECT_EQ(program_->editorRecord().wireless.frequencyKHz, 2462000u);
}

TEST_F(WirelessPageTest, AScanWithNoNetworksRestartsTheRadio) {
  // The radio line lands in the adapter's own table. The notebook still describes five networks,
  // so the empty list comes from the radio being off and not from empty air.
  ASSERT_EQ(start(editorNotebook(R"(["b", "g"])", "1033", "radio = false\n")), StartResult::running);
  openNew();
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_TRUE(tracedContains("editor", "scan: no networks; the radio is restarted"));
  EXPECT_TRUE(tracedContains("wireless", "random bytes")) << "the restart's random network name";
  // An empty scan is not a lost device: the scan part stays in use, unlike in the test with the
  // removed adapter, where the same call gives false.
  EXPECT_TRUE(page().scanAvailable());
}

// The rules build on each other. Enable Key opens authentication and encryption. The index box
// also needs something other than Open with encryption 0, so Shared with encryption 0 is enough.
// The key edits need in addition an index other than 0: the values 0, 1, 1 enable them, while 0,
// 1, 0 leaves them grey.
TEST_F(WirelessPageTest, TheKeyControlsFollowEnableKeyAuthenticationEncryptionAndIndex) {
  struct Case {
    bool enableKey;
    uint32_t auth, encryption, index;
    // The three expected states: boxes covers authentication and encryption, indexBox the index,
    // and keyEdits the key and its confirmation, each together with its labels.
    bool boxes, indexBox, keyEdits;
  } cases[] = {
      {false, 0, 0, 1, false, false, false},  {true, 0, 0, 1, true, false, false},
      {true, 0, 1, 1, true, true, true},      {true, 0, 1, 0, true, true, false},
      {true, 1, 0, 2, true, true, true},      {true, 1, 1, 4, true, true, true},
      {true, 1, 0, 0, true, true, false},
  };
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.enableKey << " auth " << k.auth << " enc " << k.encryption << " index "
                                      << k.index);
    keySettings(k.auth, k.encryption, k.index);
    // keySettings() leaves Enable Key ticked in any case, so a row that wants it off clicks it
    // once more. The next row starts on the same page, and keySettings() ticks it again there.
    if (!k.enableKey) click(WirelessPage::kEnableKey);
    EXPECT_EQ(checked(WirelessPage::kEnableKey), k.enableKey);
    for (int id : {WirelessPage::kAuth, WirelessPage::kAuthLabel, WirelessPage::kEncryption,
                   WirelessPage::kEncryptionLabel}) {
      EXPECT_EQ(enabled(id), k.boxes) << id;
    }
    EXPECT_EQ(enabled(WirelessPage::kIndex), k.indexBox);
    EXPECT_EQ(enabled(WirelessPage::kIndexLabel), k.indexBox);
    for (int id : {WirelessPage::kKey, WirelessPage::kKeyLabel, WirelessPage::kConfirm, WirelessPage::kConfirmLabel}) {
      EXPECT_EQ(enabled(id), k.keyEdits) << id;
    }
  }
}

TEST_F(WirelessPageTest, BuildingAnAdhocNetworkLeavesOnlyAdhocAndNoSwitching) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  EXPECT_TRUE(enabled(WirelessPage::kSwitching)) << "the built-in adapter";
  // Shared, WEP and index 2 are set first, so that the return to Open and "Don't use" further down
  // is a visible change and not just the starting state.
  keySettings(1, 1, 2);
  click(WirelessPage::kBuildAdhoc);
  EXPECT_EQ(box(WirelessPage::kMode).count(), 1);
  EXPECT_EQ(box(WirelessPage::kMode).itemText(0), "Adhoc");
  EXPECT_FALSE(enabled(WirelessPage::kSwitching));
  EXPECT_EQ(box(WirelessPage::kAuth).text(), "Open") << "Open again, and the encryption box refilled";
  EXPECT_EQ(box(WirelessPage::kEncryption).text(), "Don't use");
  click(WirelessPage::kBuildAdhoc);
  // Clearing the box brings back both network modes and selects AP, although Adhoc was the
  // selected item a moment before.
  EXPECT_EQ(box(WirelessPage::kMode).count(), 2);
  EXPECT_EQ(box(WirelessPage::kMode).text(), "AP");
  EXPECT_TRUE(enabled(WirelessPage::kSwitching));
  // Next stores what the boxes show: an ad hoc builder without switching.
  click(WirelessPage::kBuildAdhoc);
  click(WirelessPage::kSwitching);
  type(WirelessPage::kSsid, "my-cell");
  click(WirelessPage::kNext);
  runFor(10);
  const auto& r = program_->editorRecord();
  EXPECT_EQ(r.wireless.constructAdhoc, 1u);
  // The mode box held nothing but Adhoc while the build box was ticked, so both fields of the
  // record have to be 1.
  EXPECT_EQ(r.wireless.adHoc, 1u);
  EXPECT_EQ(r.name, "my-cell") << "an empty profile name becomes the network name";
}

// With encryption 1 a key passes with 5 or 13 characters of any kind, or with 10 or 26 hexadecimal
// digits: "k3y!$" is accepted, while "012345678g" has ten characters but a g among them. With
// Shared and encryption 0 any text passes that is not empty. "abcde" against "abcdf" has a good
// length, so there the mismatch alone is what stops Next.
TEST_F(WirelessPageTest, NextChecksTheNetworkNameAndTheKeyAndStaysWithItsMessage) {
  // The doubled backslash puts the two characters backslash and n into the string, which is how a
  // line break of the message stands in the trace line it is compared with.
  const std::string kDiffer =
      "The network keys you typed do not match.\\nPlease reenter the network key in the confirmation text box.";
  const std::string kBad =
      "The network password needs to be 40bits or 104bits depending on your network configuration.\\n"
      "This can be entered as 5 or 13 ascii characters or 10 or 26 hexadecimal characters.";
  struct Case {
    const char* ssid;
    uint32_t auth, encryption, index;
    const char* key;
    const char* confirm;
    std::string message;  // empty: Next goes on
  } cases[] = {
      {"", 0, 0, 1, "", "", "Enter a Network name(SSID)"},
      {"Corp", 0, 1, 1, "ABCDEFGHIJKLM", "ABCDEFGHIJKLM", ""},  // 13 letters
      {"Corp", 0, 1, 2, "0123456789", "0123456789", ""},        // 10 decimal digits
      {"Corp", 1, 1, 3, "0123456789abcdefABCDEF0123", "0123456789abcdefABCDEF0123", ""},
      {"Corp", 0, 1, 1, "k3y!$", "k3y!$", ""},
      {"Corp", 0, 1, 1, "012345678g", "012345678g", kBad},      // a g among ten
      {"Corp", 0, 1, 1, "abcdefghijkl", "abcdefghijkl", kBad},  // twelve
      {"Corp", 1, 1, 1, "abcdefghijklmn", "abcdefghijklmn", kBad},
      {"Corp", 0, 1, 1, "abcde", "abcdf", kDiffer},
      {"Corp", 1, 0, 1, "", "", kBad},                          // empty, other encryption
      {"Corp", 1, 0, 1, "any text at all", "any text at all", ""},
      {"Corp", 0, 0, 1, "", "", ""},   // Open and Don't use: no key tested
      {"Corp", 0, 1, 0, "", "", ""},   // index Auto: no key edits, none tested
  };
  // All cases share one program, so the trace grows from case to case and each case has to leave
  // the editor closed for the next.
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.key) + " / " + k.confirm);
    openNew();
    type(WirelessPage::kSsid, k.ssid);
    keySettings(k.auth, k.encryption, k.index);
    // The key edits are disabled with Open and encryption 0 and with index 0. Those rows carry
    // empty keys, so skipping the typing agrees with what is expected of the record later.
    if (enabled(WirelessPage::kKey)) {
      type(WirelessPage::kKey, k.key);
      type(WirelessPage::kConfirm, k.confirm);
    }
    // Counted before Enter is pressed, because message boxes of earlier cases are still in the
    // trace. "No message" therefore means that the number has not grown.
    const size_t boxes = traced("msgbox").size();
    page().pressEnter();  // Enter acts as Next
    runFor(10);
    if (k.message.empty()) {
      EXPECT_EQ(traced("msgbox").size(), boxes) << lastMessage();
      ASSERT_EQ(active(), &tcpip());
      const auto& w = program_->editorRecord().wireless;
      // Privacy follows the Enable Key box, which keySettings() has ticked, so it is 1 even in the
      // rows with Open, encryption 0 and no key.
      EXPECT_EQ(w.privacy, 1u);
      EXPECT_EQ(w.authMode, k.auth);
      EXPECT_EQ(w.encryption, k.encryption);
      EXPECT_EQ(w.keyIndex, k.index);
      EXPECT_EQ(w.keyData.get(), k.key);
      // Leaves the editor from its second page without completing it, so that the next case can
      // open a new one.
      tcpip().cancel();
    } else {
      // The quotation marks are part of the search, so the whole message has to match and not just
      // a piece of it.
      EXPECT_NE(lastMessage().find("text=\"" + k.message + "\""), std::string::npos) << lastMessage();
      EXPECT_NE(lastMessage().find("caption=\"Quorvane (3.0107.0216.01)\" icon=exclamation"), std::string::npos);
      EXPECT_EQ(active(), &page()) << "the page stays with its input";
      EXPECT_EQ(text(WirelessPage::kSsid), k.ssid);
      page().pressEscape();  // Escape cancels
    }
    runFor(10);
    // Both ways out, cancel on the TCP/IP page and Escape on this one, must end at the main view.
    EXPECT_EQ(active(), program_->view());
  }
  // The keys never reach the trace.
  for (const char* key : {"ABCDEFGHIJKLM", "0123456789abcdefABCDEF0123", "k3y!$", "012345678g"}) {
    EXPECT_EQ(allTrace().find(key), std::string::npos) << key;
  }
  // The trace does tell the length of a key, so the search above runs over a trace that has
  // recorded keys being handled.
  EXPECT_TRUE(tracedContains("editor", "key of 13 characters"));
}

TEST_F(WirelessPageTest, AProfileWithWpaAuthenticationOpensAsOpenAndNextStoresOpen) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  // The authentication box offers only Open and Shared, so none of these three stored values has
  // an item of its own. Everything else in the record is the same on each pass.
  for (uint32_t auth : {3u, 4u, 5u}) {
    SCOPED_TRACE(auth);
    profiles::ProfileRecord r = newRecord();
    r.editMode = profiles::kEditExisting;
    r.name = r.previousName = "Office";
    r.wireless.ssid = "Corp";
    r.wireless.adHoc = 0;
    r.wireless.networkType = WirelessPage::kBandG;
    r.wireless.frequencyKHz = 2437000;  // channel 6
    r.wireless.privacy = 1;
    r.wireless.authMode = auth;
    r.wireless.encryption = 1;
    r.wireless.keyIndex = 2;
    r.wireless.keyData = "abcde";
    openEditor(r);
    EXPECT_EQ(text(WirelessPage::kName), "Office");
    EXPECT_EQ(text(WirelessPage::kSsid), "Corp");
    EXPECT_TRUE(checked(WirelessPage::kEnableKey));
    EXPECT_EQ(box(WirelessPage::kAuth).text(), "Open");
    EXPECT_EQ(box(WirelessPage::kEncryption).text(), "WEP");
    EXPECT_EQ(box(WirelessPage::kIndex).text(), "2");
    EXPECT_EQ(boxValue(WirelessPage::kChannel), 6u);
    EXPECT_EQ(text(WirelessPage::kKey), "abcde");
    EXPECT_EQ(page().controlState(WirelessPage::kKey).find("abcde"), std::string::npos) << "shown as marks only";
    // text() returns the real key while controlState() describes what is shown: five marks for the
    // five characters of "abcde".
    EXPECT_NE(page().controlState(WirelessPage::kKey).find("*****"), std::string::npos);
    // The confirmation is filled in too. Left empty it would differ from the key, and Next would
    // stop with the mismatch message on a profile nobody had changed.
    EXPECT_EQ(text(WirelessPage::kConfirm), "abcde");
    // The Corp row fits the page's settings and is preselected without changing them.
    ASSERT_GE(list().selection(), 0);
    EXPECT_EQ(list().cellText(list().selection(), 3), "Corp");
    // The merged Corp row stands for the access point on channel 1 while the profile has channel
    // 6. Had the preselection filled in the settings as a click on the row does, this would read
    // 1.
    EXPECT_EQ(boxValue(WirelessPage::kChannel), 6u);
    click(WirelessPage::kNext);
    runFor(10);
    ASSERT_EQ(active(), &tcpip());
    EXPECT_EQ(program_->editorRecord().wireless.authMode, 0u);
    // Channel 6 is 2407 + 5 * 6 = 2437 MHz, the value the record came with. Only the
    // authentication was changed by the way through the page.
    EXPECT_EQ(program_->editorRecord().wireless.frequencyKHz, 2437000u);
    tcpip().cancel();
    runFor(10);
  }
}

TEST_F(WirelessPageTest, PickingARowFillsTheSettingsAndPreviousComesBackAsLeft) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  keySettings(1, 0, 3);  // nothing of this is the row's
  list().clickCell(2, 3);  // home: open, 802.11b, channel 3
  EXPECT_EQ(text(WirelessPage::kSsid), "home");
  EXPECT_EQ(boxValue(WirelessPage::kBand), WirelessPage::kBandB);
  EXPECT_EQ(boxValue(WirelessPage::kChannel), 3u);
  EXPECT_EQ(box(WirelessPage::kMode).text(), "AP");
  // The home network has no encryption, so picking it clears Enable Key, which keySettings() had
  // ticked, and greys the boxes that depend on it.
  EXPECT_FALSE(checked(WirelessPage::kEnableKey));
  EXPECT_FALSE(enabled(WirelessPage::kAuth));
  list().clickCell(0, 3);  // Corp: WEP, 802.11g, channel 1 (its stronger access point)
  EXPECT_EQ(text(WirelessPage::kSsid), "Corp");
  EXPECT_EQ(boxValue(WirelessPage::kBand), WirelessPage::kBandG);
  EXPECT_EQ(boxValue(WirelessPage::kChannel), 1u);
  EXPECT_TRUE(checked(WirelessPage::kEnableKey));
  EXPECT_EQ(box(WirelessPage::kAuth).text(), "Open");
  EXPECT_EQ(box(WirelessPage::kIndex).text(), "1") << "the record's index of a new profile";
  // Encryption 1 with Open and index 1 is a combination that enables the key edits, so it is
  // chosen before the key is typed.
  choose(WirelessPage::kEncryption, 1);
  type(WirelessPage::kKey, "CorpWepDemo13");
  type(WirelessPage::kConfirm, "CorpWepDemo13");
  click(WirelessPage::kNext);
  runFor(10);
  ASSERT_EQ(active(), &tcpip());
  tcpip().previous();
  runFor(10);
  ASSERT_EQ(active(), &page());
  // The page has to show again what was entered before Next, the key included, although nothing
  // has been stored yet.
  EXPECT_EQ(text(WirelessPage::kSsid), "Corp");
  EXPECT_EQ(text(WirelessPage::kKey), "CorpWepDemo13");
  EXPECT_EQ(box(WirelessPage::kEncryption).text(), "WEP");
  click(WirelessPage::kCancel);
  runFor(10);
  EXPECT_EQ(active(), program_->view());
  // Next has already been passed once here, yet the store must not know the name: going on to the
  // TCP/IP page only fills the editor's record, and Cancel drops it.
  EXPECT_FALSE(program_->view()->profileStore()->exists("Corp"));
}

TEST_F(WirelessPageTest, AWepProfileMadeFromNothingIsStoredWithItsKeySealed) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  list().clickCell(0, 3);  // Corp
  choose(WirelessPage::kEncryption, 1);
  type(WirelessPage::kKey, "CorpWepDemo13");
  type(WirelessPage::kConfirm, "CorpWepDemo13");
  // A profile name that differs from the network name shows that the two are stored apart. The
  // second profile below leaves the name empty and gets "cafe" from its network name.
  type(WirelessPage::kName, "Corp WEP");
  click(WirelessPage::kNext);
  runFor(10);
  ASSERT_EQ(active(), &tcpip());
  EXPECT_EQ(tcpip().control(ui::TcpIpPage::kName)->text(), "Corp WEP");
  // Completing the TCP/IP page is the step that writes the profile. Cancelling there, as other
  // tests do, returns to the same view.
  tcpip().complete();
  runFor(10);
  ASSERT_EQ(active(), program_->view());

  // A second one typed by hand without a key.
  openNew();
  type(WirelessPage::kSsid, "cafe");
  click(WirelessPage::kNext);
  runFor(10);
  tcpip().complete();
  runFor(10);

  profiles::ProfileStore& store = *program_->view()->profileStore();
  // What each profile must read back as. Corp was picked from the list and has channel 1, 2407 + 5
  // = 2412 MHz. "cafe" was typed by hand and keeps the values of a new profile: no key, index 0
  // and channel 11, which is 2462 MHz.
  struct Stored {
    const char* name;
    const char* ssid;
    uint32_t privacy, encryption, index, kHz;
    const char* key;
  } expected[] = {{"Corp WEP", "Corp", 1, 1, 1, 2412000, "CorpWepDemo13"}, {"cafe", "cafe", 0, 0, 0, 2462000, ""}};
  for (const Stored& e : expected) {
    SCOPED_TRACE(e.name);
    profiles::ProfileRecord r;
    // Reads through the store, so keyData comes back as the plain key, and a result of 0 means
    // success. The raw registry value is looked at separately below.
    ASSERT_EQ(store.readForApply(e.name, program_->adapters().at(0), r), 0);
    EXPECT_EQ(r.wireless.ssid.get(), e.ssid);
    EXPECT_EQ(r.wireless.privacy, e.privacy);
    EXPECT_EQ(r.wireless.encryption, e.encryption);
    EXPECT_EQ(r.wireless.keyIndex, e.index);
    EXPECT_EQ(r.wireless.frequencyKHz, e.kHz);
    EXPECT_EQ(r.wireless.keyData.get(), e.key);
    // KeyData as it lies in the registry: never the key's characters.
    platform::HKEY key = 0;
    ASSERT_EQ(registry_->openKey(platform::HKEY_USERS, std::string(profiles::kRootKeyPath) + "\\" + e.name,
                                 platform::KEY_READ, &key),
              platform::ERROR_SUCCESS);
    std::vector<uint8_t> raw(512, 0);
    uint32_t type = 0;
    // On the way in this is the room in the buffer, on the way out the number of bytes of the
    // value.
    uint32_t size = static_cast<uint32_t>(raw.size());
    // The profile without a key is left out, because a search for an empty string finds it at
    // position 0 and the check for npos would fail.
    if (registry_->queryValue(key, "KeyData", &type, raw.data(), &size) == platform::ERROR_SUCCESS &&
        *e.key != '\0') {
      // Built with the explicit size, so that zero bytes inside the value do not cut off the part
      // that is searched.
      const std::string bytes(reinterpret_cast<const char*>(raw.data()), size);
      EXPECT_EQ(bytes.find(e.key), std::string::npos);
      EXPECT_GT(size, std::string(e.key).size()) << "a sealed blob is longer than the key";
    }
    registry_->closeKey(key);
  }
  EXPECT_EQ(allTrace().find("CorpWepDemo13"), std::string::npos);
}

TEST_F(WirelessPageTest, ARemovedDeviceEndsTheScanWithItsMessage) {
  ASSERT_EQ(start(editorNotebook(R"(["b", "g"])", "1033",
                                 "[[timeline]]\nat_ms = 500\naction = \"remove_adapter\"\nadapter = \"wlan\"\n")),
            StartResult::running);
  openNew();
  // The three access points of the default filter show that the device was still there when the
  // page opened.
  EXPECT_EQ(list().rowCount(), 3);
  // Moves the clock past the 500 ms at which the timeline removes the adapter. Refresh then makes
  // the page scan with a device that is gone.
  runFor(1000);
  click(WirelessPage::kRefresh);
  runFor(10);
  EXPECT_NE(lastMessage().find("text=\"The Device is removed.\\nWireless scan function is disabled.\""),
            std::string::npos)
      << lastMessage();
  EXPECT_EQ(text(WirelessPage::kDevice), "Device is not connect");
  EXPECT_FALSE(page().scanAvailable());
  for (int id : {WirelessPage::kFilterAp, WirelessPage::kRefresh, WirelessPage::kList}) EXPECT_FALSE(enabled(id)) << id;
  // The settings stay usable: the profile can still be written by hand.
  EXPECT_TRUE(enabled(WirelessPage::kSsid));
  EXPECT_TRUE(enabled(WirelessPage::kNext));
  type(WirelessPage::kSsid, "by hand");
  click(WirelessPage::kNext);
  runFor(10);
  EXPECT_EQ(active(), &tcpip());
}

TEST_F(WirelessPageTest, CommandOneHundredOneOpensTheInspectorForThePagesAdapter) {
  ASSERT_EQ(start(editorNotebook()), StartResult::running);
  openNew();
  // A reference to the program's own entry, because the test watches its suspended field change
  // while the dialog is open and again after it has closed.
  netconfig::AdapterEntry& adapter = program_->adapters().at(0);
  bool seen = false;
  uint32_t suspendedWhileOpen = 0;
  app_->post(page().handle(), framework::kWmCommand, framework::makeWParam(WirelessPage::kInspectorCommand, 0), 0);
  // Queued after the command on purpose. The command opens the dialog, and the dialog's modal loop
  // then takes this call from the queue; in the other order there would be no inspector to find
  // yet. It captures locals by reference, so it has to run before the test returns, which runFor()
  // below sees to.
  app_->postCall([&] {
    // Runs inside the inspector's modal loop.
    for (framework::Window* w : app_->topLevelWindows()) {
      if (auto* inspector = dynamic_cast<ui::WirelessInspector*>(w)) {
        seen = true;
        // Taken before the dialog is ended, since the field is back at 0 once the inspector has
        // closed.
        suspendedWhileOpen = adapter.suspended;
        // Ends the modal loop from within, so that the page's command handler can return and the
        // expectations below are reached.
        inspector->endDialog(framework::kIdCancel);
      }
    }
  });
  runFor(100);
  EXPECT_TRUE(seen);
  EXPECT_EQ(suspendedWhileOpen, 1u);
  EXPECT_EQ(adapter.suspended, 0u);
  EXPECT_TRUE(tracedContains("editor", "wireless inspector for Built-in Wireless"));
  EXPECT_EQ(active(), &page()) << "the page stays";
}

}  // namespace
}  // namespace qrv::app::testing
