// The Wireless Inspector over a simulated notebook on virtual time: its templates in
// both languages, the link lines, the list refreshed from scans whose networks come,
// go and drift, the column sorts kept across refreshes, joining and parking as the OIDs
// the simulated driver saw, `suspended` while it is open, and the ways it ends.

#include "scan_dialog_fixture.h"

#include "platform/sync.h"
#include "platform/thread.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qrv::ui::testing {
namespace {

using framework::kIdCancel;
using framework::kIdOk;

TEST_F(InspectorTest, BothTemplatesCarryEveryControlSkinned) {
  for (common::Language language : {common::Language::English, common::Language::Korean}) {
    SCOPED_TRACE(language == common::Language::Korean ? "Korean" : "English");
    start(scenario(), language);
    WirelessInspector& w = open();
    EXPECT_EQ(w.templateId(), language == common::Language::Korean ? 183 : 197);
    EXPECT_EQ(w.title(), "Wireless Inspector");
    for (int id : {1078, 1079, 1080, 1081, 1082}) {
      auto* value = w.controlAs<AnimatedStatic>(id);
      ASSERT_NE(value, nullptr) << id;
      EXPECT_EQ(value->font().weight, 700);
    }
    for (const auto& [id, caption] : std::vector<std::pair<int, std::string>>{
             {1083, "연결"}, {1084, "끊기"}, {1088, "초기화"}, {1, "닫기"}}) {
      auto* button = w.controlAs<HoverButton>(id);
      ASSERT_NE(button, nullptr) << id;
      EXPECT_EQ(button->text(), caption);
    }
    EXPECT_TRUE(w.controlAs<HoverButton>(1)->isDefault());
    bool group = false;
    for (framework::Control* c : w.controls()) group = group || dynamic_cast<RoundGroupBox*>(c) != nullptr;
    EXPECT_TRUE(group);
    // The device line starts with the template's text and shows 50 characters of the
    // description once the dialog is up; Connect and Disconnect wait for the first tick.
    EXPECT_EQ(line(1078), "Trevaline 802.11a/b/g Wireless Mini-PCI Adapter wi");
    EXPECT_FALSE(w.control(1083)->enabled());
    EXPECT_FALSE(w.control(1084)->enabled());
    EXPECT_EQ(list().columnsText(),
              R"(""/30/left,""/22/left,""/22/left,""/22/left,"SSID"/150/left,"Mac Address"/120/left,)"
              R"("채널"/50/left,"RSSI"/70/left,"Beacon"/70/left,"Vendor"/250/left)");
    TearDown();
  }
}

TEST_F(InspectorTest, EveryColumnOfTheNetworksInRange) {
  start(scenario());
  open();
  app_->runFor(1000);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "[13] | [2] | [6] | [0] | cafe | 00:00:0C:12:34:56 | 6 | [11] | 100 msec | Cisco",
                        "[13] | [2] | [4] | [3] | office | 00:A0:C9:00:00:01 | 11 | [8] | 200 msec | Intel-HF1-06",
                        "[13] | [2] | [6] | [3] | office | 00:00:0A:00:00:02 | 1 | [10] | 100 msec | Omron Tateisi Elec",
                    }));
  // Every row was traced once as it appeared.
  EXPECT_EQ(book_->trace.channel("inspector").size(), 3u);
}

TEST_F(InspectorTest, TheListFollowsNetworksThatComeGoAndDrift) {
  // lab-5g comes into range at 2 s, cafe leaves at 3 s, office (Intel) weakens at 4 s.
  // The driver's own scans are a minute apart: the list learns of the changes from the
  // scan the inspector asks for on its eighth tick (answered 1 s later).
  start(scenario(R"(
[[timeline]]
at_ms = 2000
action = "network_appear"
network = "lab-5g"

[[timeline]]
at_ms = 3000
action = "network_vanish"
network = "cafe"

[[timeline]]
at_ms = 4000
action = "signal"
network = "office"
rssi = -90
)"));
  open();
  inspector_->sortBy(7);  // by signal, weakest first
  app_->runFor(1000);
  EXPECT_EQ(names(), "office office cafe");
  EXPECT_EQ(inspector_->scanRequests(), 1);

  const size_t before = setCount();
  app_->runFor(7000);  // ticks 2 to 8: the eighth asks for a scan
  EXPECT_EQ(inspector_->scanRequests(), 0);
  EXPECT_EQ(sets(before), (std::vector<std::string>{"OID_802_11_BSSID_LIST_SCAN on wlan = 0"}));
  EXPECT_EQ(names(), "office office cafe");  // the old scan still

  app_->runFor(2000);  // the scan's answer is in the next tick's list
  // cafe stays as not seen, sorted first; lab-5g is new; the signal sort follows the
  // drift (the first "office" is now the weakest).
  EXPECT_EQ(names(), "cafe office lab-5g office");
  const int cafe = rowOf("00:00:0C:12:34:56");
  EXPECT_EQ(list().rowText(cafe), "[14] | [2] | [6] | [0] | cafe | 00:00:0C:12:34:56 | 6 | [0] | 100 msec | Cisco");
  const int lab = rowOf("00:00:0B:00:00:03");
  EXPECT_EQ(list().rowText(lab), "[13] | [2] | [5] | [0] | lab-5g | 00:00:0B:00:00:03 | 36 | [7] | 100 msec | Matrix");
  EXPECT_EQ(list().cellImage(rowOf("00:A0:C9:00:00:01"), 7), 7);

  // cafe comes back: the same row is seen again.
  book_->nb().changes().setNetworkInRange("cafe", true);
  app_->runFor(8000);
  EXPECT_EQ(list().rowCount(), 4);
  EXPECT_EQ(list().cellImage(rowOf("00:00:0C:12:34:56"), 0), 13);
}

TEST_F(InspectorTest, HeadingClicksSortAndFlipAndTheSortSurvivesRefreshes) {
  start(scenario());
  open();
  app_->runFor(1000);
  struct Click {
    int column;
    const char* order;
  } clicks[] = {
      {4, "office office cafe"},   // name, descending
      {4, "cafe office office"},   // again: ascending
      {5, "office cafe office"},   // address ascending: 00:00:0A, 00:00:0C, 00:A0:C9
      {6, "office cafe office"},   // channel descending: 11, 6, 1
      {8, "cafe office office"},   // beacon ascending: 100, 100, 200 (stable)
      {9, "office office cafe"},   // vendor descending: Omron, Intel, Cisco
  };
  for (const Click& c : clicks) {
    list().clickHeading(c.column);
    EXPECT_EQ(inspector_->sortColumn(), c.column);
    EXPECT_EQ(names(), c.order) << "column " << c.column;
  }
  EXPECT_EQ(list().cellText(0, 9), "Omron Tateisi Elec");
  // The list stays sorted by the last column as the ticks rebuild it.
  app_->runFor(3000);
  EXPECT_EQ(list().cellText(0, 9), "Omron Tateisi Elec");
  EXPECT_EQ(list().cellText(2, 9), "Cisco");
  EXPECT_TRUE(inspector_->directionFlag(9));
  EXPECT_FALSE(inspector_->directionFlag(4));
}

TEST_F(InspectorTest, LinkLinesFollowTheAdaptersLink) {
  start(scenario("fail_set = [{ oid = 0x0D010101, nth = 1 }]"));
  open();
  app_->runFor(1000);
  EXPECT_EQ(line(1079), "(Disconnected)");
  for (int id : {1080, 1081, 1082}) EXPECT_EQ(line(id), "N/A") << id;

  // Join cafe: the BSSID set fails (injected), the name set alone joins it.
  list().setSelection(rowOf("00:00:0C:12:34:56"));
  clickButton(1083);
  app_->runFor(3000);
  EXPECT_EQ(line(1079), "(Connected)");
  EXPECT_EQ(line(1080), "cafe");
  EXPECT_EQ(line(1081), "00:00:0C:12:34:56");
  EXPECT_EQ(line(1082), "54.0 Mbps");

  // The adapter goes away: the driver answers "device not connected", the lines are
  // unavailable and the list is disabled until a tick succeeds again.
  book_->nb().changes().removeAdapter("wlan");
  app_->runFor(1000);
  for (int id : {1079, 1080, 1081, 1082}) EXPECT_EQ(line(id), "N/A") << id;
  EXPECT_FALSE(list().enabled());
  book_->nb().changes().addAdapter("wlan");
  app_->runFor(1000);
  EXPECT_TRUE(list().enabled());
  EXPECT_EQ(list().rowCount(), 3);
}

TEST_F(InspectorTest, JoinAndParkAreTheOidsTheDriverSaw) {
  struct Case {
    const char* what;
    std::string extra;
    bool doubleClick;
    std::vector<std::string> sets;
  } cases[] = {
      {"Connect on a WEP network joins it without encryption", "", false,
       {"OID_802_11_INFRASTRUCTURE_MODE on wlan = 1", "OID_802_11_AUTHENTICATION_MODE on wlan = 0",
        "OID_802_11_ENCRYPTION_STATUS on wlan = 1", "OID_802_11_SSID on wlan \"office\"", "OID_802_11_BSSID on wlan"}},
      {"a double click joins as well", "", true,
       {"OID_802_11_INFRASTRUCTURE_MODE on wlan = 1", "OID_802_11_AUTHENTICATION_MODE on wlan = 0",
        "OID_802_11_ENCRYPTION_STATUS on wlan = 1", "OID_802_11_SSID on wlan \"office\"", "OID_802_11_BSSID on wlan"}},
      {"a failed step ends the join", "fail_set = [{ oid = 0x0D01011B, nth = 1 }]", false,
       {"OID_802_11_INFRASTRUCTURE_MODE on wlan = 1", "OID_802_11_AUTHENTICATION_MODE on wlan = 0",
        "OID_802_11_ENCRYPTION_STATUS on wlan fails (injected)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(scenario(c.extra));
    open();
    app_->runFor(1000);
    const int row = rowOf("00:A0:C9:00:00:01");
    ASSERT_GE(row, 0);
    const size_t before = setCount();
    if (c.doubleClick) {
      list().doubleClickCell(row, 4);
    } else {
      list().setSelection(row);
      clickButton(1083);
    }
    EXPECT_EQ(sets(before), c.sets);
    TearDown();
  }

  // Nothing selected: Connect sets nothing. Disconnect parks the adapter.
  start(scenario());
  open();
  app_->runFor(1000);
  size_t before = setCount();
  clickButton(1083);
  EXPECT_TRUE(sets(before).empty());
  clickButton(1084);
  EXPECT_EQ(sets(before), (std::vector<std::string>{"OID_802_11_INFRASTRUCTURE_MODE on wlan = 1",
                                                    "OID_802_11_BSSID on wlan",
                                                    "OID_802_11_SSID on wlan \"!!QRV3 Virtual AP!!_1234567890\""}));
}

TEST_F(InspectorTest, ResetEmptiesTheListAndTheNextScanRefillsIt) {
  start(scenario());
  open();
  app_->runFor(1000);
  ASSERT_EQ(list().rowCount(), 3);
  list().setSelection(0);
  clickButton(1088);
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_EQ(inspector_->table().size(), 0u);
  const size_t before = setCount();
  clickButton(1083);  // the selection went with the rows
  EXPECT_TRUE(sets(before).empty());
  app_->runFor(1000);
  EXPECT_EQ(list().rowCount(), 3);
}

TEST_F(InspectorTest, ATickSkipsWhileTheScanLockIsHeldAndAnEmptyScanChangesNothing) {
  start(scenario("radio = false"));  // a radio that is off reports no networks
  open();
  const size_t before = setCount();
  app_->runFor(20000);
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_EQ(inspector_->scanRequests(), 0);
  EXPECT_TRUE(sets(before).empty());  // no scan was asked for

  start(scenario());
  open();
  // Another thread holds the scan lock over the first tick: the tick is skipped.
  platform::Event held(book_->clock, true, false);
  platform::Event letGo(book_->clock, true, false);
  auto holder = platform::Thread::start(book_->clock, "holder", [&] {
    inspector_->scanLock().enter();
    held.set();
    letGo.wait(platform::kInfinite);
    inspector_->scanLock().leave();
  });
  held.wait(platform::kInfinite);
  app_->runFor(1000);
  EXPECT_EQ(list().rowCount(), 0);
  EXPECT_EQ(inspector_->scanRequests(), 0);
  letGo.set();
  holder->join(1000);
  app_->runFor(1000);
  EXPECT_EQ(list().rowCount(), 3);
}

TEST_F(InspectorTest, SuspendedWhileOpenAndTheButtonsWaitForAnApply) {
  start(scenario());
  adapter_.applying = 1;
  WirelessInspector& w = open();
  EXPECT_EQ(adapter_.suspended.load(), 1u);
  app_->runFor(1000);
  EXPECT_FALSE(w.control(1083)->enabled());
  EXPECT_FALSE(w.control(1084)->enabled());
  adapter_.applying = 0;
  adapter_.suspended = 0;  // someone cleared it: the next tick sets it again
  app_->runFor(1000);
  EXPECT_EQ(adapter_.suspended.load(), 1u);
  EXPECT_TRUE(w.control(1083)->enabled());
  EXPECT_TRUE(w.control(1084)->enabled());
}

TEST_F(InspectorTest, TheEntryPointRunsModallyUntilCloseOrEscape) {
  struct Case {
    const char* what;
    int expected;
  } cases[] = {{"Close", kIdOk}, {"Escape", kIdCancel}, {"the window's close", kIdCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(scenario());
    auto driver = framework::testing::makeTopLevel(*app_, "Driver", "d");
    uint32_t suspendedInside = 0;
    int rowsInside = 0;
    driver->setHandler(framework::kWmTimer, [&](framework::WParam, framework::LParam) {
      driver->killTimer(1);
      auto* w = dynamic_cast<WirelessInspector*>(app_->findWindow("#32770", "Wireless Inspector"));
      if (w == nullptr) return framework::LResult{0};
      suspendedInside = adapter_.suspended;
      rowsInside = w->controlAs<ScanListView>(WirelessInspector::kList)->rowCount();
      if (c.expected == kIdOk) {
        w->controlAs<framework::PushButton>(1)->click();
      } else if (std::string(c.what) == "Escape") {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w->control(WirelessInspector::kList)->widget(), &escape);
      } else {
        w->post(framework::kWmClose);
      }
      return framework::LResult{0};
    });
    driver->setTimer(1, 2500);
    EXPECT_EQ(runWirelessInspector(context(), adapter_, driver.get()), c.expected);
    EXPECT_EQ(suspendedInside, 1u);
    EXPECT_EQ(rowsInside, 3);
    EXPECT_EQ(adapter_.suspended.load(), 0u);
    EXPECT_EQ(app_->findWindow("#32770", "Wireless Inspector"), nullptr);
    driver.reset();
    TearDown();
  }
}

}  // namespace
}  // namespace qrv::ui::testing
