// The main page's status logic over adapter states: the value texts, which controls are
// shown, enabled and checked, the icons and the gauge, read back as strings from a
// recording surface. The adapters are a real table on a small notebook; each case sets
// the live fields it is about by hand.

#include "ui/adapter_status_view.h"

#include "common/program_options.h"
#include "tests/netconfig/discovery_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace qrv::ui {
namespace {

using namespace page_id;
using netconfig::testing::Discovery;

/// The page as the logic left it: each control's text, shown, enabled and checked.
class RecordingSurface final : public StatusSurface {
 public:
  // `hidden` holds exceptions, so a control the logic never touches counts as shown. These six ids
  // therefore have to start in it, or shownOf() would report them on a page that left them alone.
  RecordingSurface() {
    // The template's hidden controls.
    for (int id : {kActivate, kCancelProbe, kAdhocNote, kIpQuestion, kIpYes, kIpNo}) hidden.insert(id);
  }
  // The text is copied, because a string_view may point at a buffer that ends with the caller's
  // statement.
  void setText(int id, std::string_view t) override { texts[id] = std::string(t); }
  std::string text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  // The casts to void give both branches of the conditional one type; erase() returns a count and
  // insert() a pair, which would not compile together.
  void show(int id, bool shown) override { shown ? (void)hidden.erase(id) : (void)hidden.insert(id); }
  void enable(int id, bool enabled) override { enabled ? (void)disabled.erase(id) : (void)disabled.insert(id); }
  // This set records the positive state, unlike `hidden` and `disabled`, so a control starts
  // unchecked but shown and enabled.
  void check(int id, bool checked) override { checked ? (void)ticked.insert(id) : (void)ticked.erase(id); }
  void showIcons(const StatusIcons& i) override { icons = i.describe(); }
  void showGauge(int fill) override { gauge = fill; }

  /// "ID \"text\" hidden disabled checked" of one control.
  std::string state(int id) const {
    std::string s = std::to_string(id);
    // A text that was set to empty prints as "" while a text never set prints nothing. "1018
    // hidden" in the tables thus also says that the logic wrote no text to that control.
    if (auto it = texts.find(id); it != texts.end()) s += " \"" + it->second + "\"";
    if (hidden.count(id) != 0) s += " hidden";
    if (disabled.count(id) != 0) s += " disabled";
    if (ticked.count(id) != 0) s += " checked";
    return s;
  }
  std::string states(std::initializer_list<int> ids) const {
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : " | ") + state(id);
    return out;
  }
  /// The ids among `ids` that are shown.
  std::string shownOf(std::initializer_list<int> ids) const {
    // The result follows the order of `ids`, not numeric order, so the expected strings in the
    // tables have to list the ids in the order of QRV_SWITCHED_IDS.
    std::string out;
    for (int id : ids) {
      if (hidden.count(id) == 0) out += (out.empty() ? "" : " ") + std::to_string(id);
    }
    return out;
  }

  std::map<int, std::string> texts;
  std::set<int> hidden, disabled, ticked;
  std::string icons;
  // -1 stands both for a gauge never drawn and for one erased, since drawSignal() with no signal
  // passes -1 on.
  int gauge = -1;
};

// The first octet goes into the lowest byte: ip(10, 0, 0, 100) is 0x6400000A. The casts come
// before the shifts so that an octet above 127 is not shifted into the sign bit of an int.
constexpr uint32_t ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
         static_cast<uint32_t>(d) << 24;
}

/// Every control the logic shows or hides, for the shown-set columns of the tables.
#define QRV_SWITCHED_IDS                                                                                      \
  {kSupportLabel, kAutoSwitchLabel, kAutoSwitchOn, kAutoSwitchOff, kAdhocNote, kDisconnect, kDisable,        \
   kActivate, kCancelProbe, kApply, kAdd, kEdit, kDelete, kIpQuestion, kIpYes, kIpNo, kNetworkLabel,         \
   kNetworkValue, kConnectionInfoLabel, kChannelValue, kSignalLabel, kWirelessGroup}

class AdapterStatusViewTest : public ::testing::Test {
 protected:
  AdapterStatusViewTest() : catalogue_(common::Language::English, noticeStyle_) {}

  // The count is asserted before at() is used, and the two wireless checks pin the order of the
  // table: the wireless adapter first, the wired one second. The options start as managed, with
  // automatic switching and IP support off.
  void SetUp() override {
    d_.table.discover();
    ASSERT_GE(d_.table.count(), 2u);
    wlan_ = &d_.table.at(0);
    eth_ = &d_.table.at(1);
    ASSERT_NE(wlan_->wireless, 0u);
    ASSERT_EQ(eth_->wireless, 0u);
    options_.exclusiveMode = 1;
    options_.manualSwitch = 0;
    options_.ipSupportMode = 0;
  }

  /// A fresh page and logic (the surface and the last signal start over).
  void fresh() {
    // The surface is assigned in place, so its address stays the same for the view built below.
    // Adapters, options, engine state and the three answer flags are not reset here; a case that
    // depends on them has to set them itself.
    surface_ = RecordingSurface{};
    trayIcons_.clear();
    rereads_ = 0;
    view_ = std::make_unique<AdapterStatusView>(AdapterStatusView::Ports{
        .catalogue = catalogue_,
        .options = options_,
        .engine = state_,
        .surface = surface_,
        .readIpInfo = [this](AdapterEntry&) { return ipInfoReads_; },
        .rereadChannel = [this](AdapterEntry& a) {
          ++rereads_;
          if (rereadGivesChannel_) a.channel = netconfig::channelFromFrequency(a.frequencyKHz);
        },
        .rowSelected = [this] { return rowSelected_; },
        .setTrayIcon = [this](int icon) { trayIcons_.push_back(icon); },
        .powerOffText = "Power Off"});
  }

  /// A wireless adapter on an access point of band g at `dBm`.
  void connectWireless(AdapterEntry& a, int dBm = -60) {
    // The fields for power saving, user stop, hosting and applying are left alone. A case that
    // sets one of them must clear it before the next case uses the same adapter.
    a.poweredOn = 1;
    a.connected = 1;
    a.ssid = "open-net";
    a.frequencyKHz = 2437000;
    a.channel = 6;
    a.networkType = 3;
    a.supportedBands = 0b110;
    a.wpaSupported = 1;
    a.adHoc = 0;
    // Link speeds are in hundredths of a megabit per second: 5400 shows as "54.0 Mbps" and 10000
    // as "100.0 Mbps".
    a.linkSpeed = 5400;
    a.rssi = dBm;
    a.dhcp = 1;
    a.ipAddress = ip(10, 0, 0, 100);
    a.builtIn = 1;
  }
  // Network name, channel and address keep their old values on purpose of the check: the page has
  // to show "N/A" because `connected` is 0, even though an earlier case left an address in the
  // entry.
  void disconnect(AdapterEntry& a) {
    a.supportedBands = 0b110;
    a.wpaSupported = 1;
    a.poweredOn = 1;
    a.connected = 0;
    a.linkSpeed = 0;
    // -1 means no signal; the view answers it by erasing the gauge.
    a.rssi = -1;
  }

  std::atomic<int32_t> noticeStyle_{0};
  common::MessageCatalogue catalogue_;
  Discovery d_{sim::test::kBaseScenario};
  common::ProgramOptions options_{*d_.book.registry};
  engine::EngineState state_{d_.book.clock, d_.table, catalogue_, d_.book.trace};
  RecordingSurface surface_;
  std::unique_ptr<AdapterStatusView> view_;
  std::vector<int> trayIcons_;
  bool ipInfoReads_ = true;
  bool rereadGivesChannel_ = false;
  int rereads_ = 0;
  bool rowSelected_ = true;
  AdapterEntry* wlan_ = nullptr;
  AdapterEntry* eth_ = nullptr;
};

/// The lines after the connection value of an adapter without a link.
const std::string kNoLink = R"x(1016 "N/A" | 1033 "N/A" | 1018 hidden | 1026 hidden)x";
/// The switched controls a managed wireless adapter with a link shows.
const std::string kLinkedWirelessShown =
    "1007 1029 1150 1250 1102 1125 1031 1032 1001 1034 1010 1018 1025 1026 1014 1027";

struct StateCase {
  const char* name;
  bool wireless;
  std::function<void(AdapterEntry&, common::ProgramOptions&)> setUp;
  std::string lines;  ///< connection | speed | address | network name | channel line
  std::string shown;  ///< the switched controls that are shown
  std::string icons;
  int gauge;
};

TEST_F(AdapterStatusViewTest, EachAdapterStateShowsItsLinesControlsAndIcons) {
  std::vector<StateCase> cases = {
      {"wireless on an access point", true, [this](AdapterEntry& a, common::ProgramOptions&) { connectWireless(a); },
       R"x(1015 "(Connected)" | 1016 "54.0 Mbps" | 1033 "10.0.0.100 (DHCP)" | 1018 "open-net" | 1026 "6 Ch [2.437 GHz]")x",
       kLinkedWirelessShown, "link 7 mode 1 band 4 supported 3@0 4@23 5@51", 82},
      {"wireless at 5 GHz", true,
       [this](AdapterEntry& a, common::ProgramOptions&) {
         connectWireless(a, -40);
         a.frequencyKHz = 5180000;
         a.channel = netconfig::channelFromFrequency(5180000);
         a.networkType = 2;
         a.supportedBands = 0b111;
         a.wpaSupported = 0;
       },
       R"x(1015 "(Connected)" | 1016 "54.0 Mbps" | 1033 "10.0.0.100 (DHCP)" | 1018 "open-net" | 1026 "36 Ch [5.180 GHz]")x",
       kLinkedWirelessShown, "link 7 mode 1 band 2 supported 2@0 3@23 4@46", 137},
      {"wireless in an ad hoc network, frequency unknown", true,
       [this](AdapterEntry& a, common::ProgramOptions&) {
         connectWireless(a, -95);
         a.adHoc = 1;
         a.frequencyKHz = 0;
         a.networkType = 1;
         a.dhcp = 0;
         a.ipAddress = ip(169, 254, 3, 4);
       },
       R"x(1015 "(Connected)" | 1016 "54.0 Mbps" | 1033 "169.254.3.4" | 1018 "open-net" | 1026 "Not supported by device")x",
       kLinkedWirelessShown, "link 7 mode 0 band 3 supported 3@0 4@23 5@51", 2},
      {"wireless hosting an ad hoc network nobody joined", true,
       [this](AdapterEntry& a, common::ProgramOptions&) {
         disconnect(a);
         a.constructAdhoc = 1;
         a.statusText = catalogue_.text(29);
         a.applying = 1;
         a.supportedBands = 0b010;
         a.wpaSupported = 0;
       },
       "1015 \"(Disconnected)\" | " + kNoLink,
       "1007 1029 1150 1250 1103 1125 1031 1032 1001 1034", "link 8 supported 3@0", -1}
  };
  // Without a link for one reason each: the same lines after the connection value and
  // the same controls; the connection value and the link icon tell the reason.
  struct Unlinked {
    const char* name;
    void (*reason)(AdapterEntry&);
    const char* connection;
    const char* icons;
  };
  const Unlinked unlinked[] = {
      {"wireless disconnected, stopped by the user", [](AdapterEntry& a) { a.userStopped = 1; }, "(Disconnected)",
       "link 8 supported 3@0 4@23 5@51"},
      {"wireless in power saving", [](AdapterEntry& a) { a.powerSaving = 1; }, "(Powersaving)",
       "link 6 supported 3@0 4@23 5@51"},
      {"wireless powered off", [](AdapterEntry& a) { a.poweredOn = 0; }, "Power Off", "link 8 supported 3@0 4@23 5@51"},
  };
  for (const Unlinked& u : unlinked) {
    cases.push_back({u.name, true,
                     [this, reason = u.reason](AdapterEntry& a, common::ProgramOptions&) {
                       disconnect(a);
                       reason(a);
                     },
                     "1015 \"" + std::string(u.connection) + "\" | " + kNoLink,
                     "1007 1029 1150 1250 1031 1032 1001 1034", u.icons, -1});
  }
  cases.insert(cases.end(), {
      {"wireless connected while management is off", true,
       [this](AdapterEntry& a, common::ProgramOptions& o) {
         connectWireless(a);
         o.exclusiveMode = 0;
       },
       R"x(1015 "(Connected)" | 1016 "54.0 Mbps" | 1033 "10.0.0.100 (DHCP)" | 1018 "open-net" | 1026 "6 Ch [2.437 GHz]")x",
       "1007 1029 1150 1250 1035 1093 1092 1094 1010 1018 1025 1026 1014 1027",
       "link 7 mode 1 band 4 supported 3@0 4@23 5@51", 82},
      {"wired with its cable in", false,
       [](AdapterEntry& a, common::ProgramOptions&) {
         a.poweredOn = 1;
         a.connected = 1;
         a.linkSpeed = 10000;
         a.dhcp = 0;
         a.ipAddress = ip(192, 168, 0, 20);
       },
       R"x(1015 "(Connected)" | 1016 "100.0 Mbps" | 1033 "192.168.0.20" | 1018 hidden | 1026 hidden)x", "1031 1032 1001 1034",
       "link 7", -1},
      {"wired without its cable", false,
       [this](AdapterEntry& a, common::ProgramOptions&) { disconnect(a); },
       "1015 \"(Disconnected)\" | " + kNoLink, "1031 1032 1001 1034", "link 8", -1},
      {"wired under a probe", false,
       [this](AdapterEntry& a, common::ProgramOptions&) {
         a.poweredOn = 1;
         a.connected = 1;
         a.linkSpeed = 10000;
         a.dhcp = 1;
         a.ipAddress = 0;
         state_.probeRunning = true;
       },
       R"x(1015 "(Connected)" | 1016 "100.0 Mbps" | 1033 "DHCP (Auto-IP)" | 1018 hidden | 1026 hidden)x", "1037 1031 1032 1001 1034",
       "link 7", -1},
  });
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    state_.probeRunning = false;
    options_.exclusiveMode = 1;
    AdapterEntry& a = c.wireless ? *wlan_ : *eth_;
    c.setUp(a, options_);
    state_.currentAdapter = &a;
    view_->showAdapterStatus(&a);
    EXPECT_EQ(surface_.states({kConnectionValue, kSpeedValue, kIpValue, kNetworkValue, kChannelValue}), c.lines);
    EXPECT_EQ(surface_.shownOf(QRV_SWITCHED_IDS), c.shown);
    EXPECT_EQ(surface_.icons, c.icons);
    EXPECT_EQ(surface_.gauge, c.gauge);
    // Reset what the case changed beyond the live fields.
    a.constructAdhoc = 0;
    a.applying = 0;
    a.userStopped = 0;
    a.powerSaving = 0;
  }
}

TEST_F(AdapterStatusViewTest, ManagementAndTheOptionsSetTheRadiosAndWhatCanBeUsed) {
  struct Case {
    const char* name;
    int exclusive, manual, ipSupport, builtIn;
    std::string radios;  ///< 1150 | 1250 | 1092 | 1094 | list
  };
  // The radios are ticked from the options even where they are hidden or disabled: 1094 is checked
  // while hidden, and 1150 stays checked when it cannot be used. A managed adapter that is not
  // built in loses the switching radios but keeps the list; turning management off disables the
  // list too.
  const Case cases[] = {
      {"managed built-in, automatic switching", 1, 0, 0, 1,
       R"x(1150 "" checked | 1250 "" | 1092 "" hidden | 1094 "" hidden checked | 1039)x"},
      {"managed built-in, manual switching", 1, 1, 0, 1,
       R"x(1150 "" | 1250 "" checked | 1092 "" hidden | 1094 "" hidden checked | 1039)x"},
      {"managed, not the built-in adapter", 1, 0, 0, 0,
       R"x(1150 "" disabled checked | 1250 "" disabled | 1092 "" hidden | 1094 "" hidden checked | 1039)x"},
      {"unmanaged, IP support on", 0, 0, 1, 1,
       R"x(1150 "" disabled checked | 1250 "" disabled | 1092 "" checked | 1094 "" | 1039 disabled)x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // Seeding empty texts makes state() print "" for the radios. The list is not seeded, hence the
    // bare 1039 in the expected strings.
    for (int id : {kAutoSwitchOn, kAutoSwitchOff, kIpYes, kIpNo}) surface_.texts[id] = "";
    connectWireless(*wlan_);
    // This has to come after connectWireless(), which sets `builtIn` to 1.
    wlan_->builtIn = c.builtIn;
    options_.exclusiveMode = c.exclusive;
    options_.manualSwitch = c.manual;
    options_.ipSupportMode = c.ipSupport;
    state_.currentAdapter = wlan_;
    view_->showAdapterStatus(wlan_);
    EXPECT_EQ(surface_.states({kAutoSwitchOn, kAutoSwitchOff, kIpYes, kIpNo, kList}), c.radios);
  }
}

TEST_F(AdapterStatusViewTest, TheStatusTextFollowsWhatThePageCanSay) {
  // A network lost while in use: "Not Connected", the profile line emptied, nothing in effect.
  fresh();
  disconnect(*wlan_);
  state_.currentAdapter = wlan_;
  wlan_->statusText = catalogue_.text(29);
  // A stale profile mark and profile line are planted so that the checks can see the view clear
  // both, not merely leave them empty.
  wlan_->profileInEffect = 1;
  surface_.texts[kProfileValue] = "Home";
  view_->showAdapterStatus(wlan_);
  EXPECT_EQ(wlan_->statusText.get(), "Not Connected");
  EXPECT_EQ(surface_.state(kProfileValue), "1024 \"\"");
  EXPECT_EQ(wlan_->profileInEffect, 0u);

  // Hosting an ad hoc network nobody joined yet is no lost network.
  fresh();
  // The step above replaced the text, so it is planted again. The adapter is still disconnected,
  // which leaves `constructAdhoc` as the difference that keeps the text and the profile mark.
  wlan_->statusText = catalogue_.text(29);
  wlan_->profileInEffect = 1;
  wlan_->constructAdhoc = 1;
  view_->showAdapterStatus(wlan_);
  EXPECT_EQ(wlan_->statusText.get(), "In use");
  EXPECT_EQ(wlan_->profileInEffect, 1u);
  wlan_->constructAdhoc = 0;

  // Unmanaged and not connected: the program says it does not manage the profile.
  fresh();
  options_.exclusiveMode = 0;
  view_->showAdapterStatus(wlan_);
  EXPECT_EQ(wlan_->statusText.get(), "Quorvane doens't manage the profile");
  options_.exclusiveMode = 1;

  // A lease that came after all: the failure text becomes "In use" on the adapter.
  fresh();
  eth_->poweredOn = 1;
  eth_->connected = 1;
  eth_->dhcp = 1;
  eth_->ipAddress = ip(10, 0, 0, 101);
  eth_->statusText = catalogue_.text(40);
  // The IP line is drawn on its own here, without showAdapterStatus(), which shows that this
  // method itself replaces the failure text on the adapter.
  view_->showIpLine(*eth_);
  EXPECT_EQ(surface_.state(kIpValue), "1033 \"10.0.0.101 (DHCP)\"");
  EXPECT_EQ(eth_->statusText.get(), "In use");

  // Addresses that cannot be read show "-".
  ipInfoReads_ = false;
  view_->showIpLine(*eth_);
  EXPECT_EQ(surface_.state(kIpValue), "1033 \"-\"");
}

TEST_F(AdapterStatusViewTest, AChannelOfZeroIsReadAgainAtMostTwice) {
  struct Case {
    bool rereadHelps;
    int rereads;
    std::string line;
  };
  // With a helpful reread, 2462000 kHz gives channel 11 and one attempt is enough. Without one,
  // the view stops after two attempts and leaves the line as it was.
  for (const Case& c : {Case{true, 1, "1026 \"11 Ch [2.462 GHz]\""}, Case{false, 2, "1026 \"earlier line\""}}) {
    fresh();
    rereadGivesChannel_ = c.rereadHelps;
    connectWireless(*wlan_);
    wlan_->frequencyKHz = 2462000;
    // The zero is set after connectWireless(), which writes 6, and again for the second case,
    // because the first one ended with channel 11 in the entry.
    wlan_->channel = 0;
    // An old text in the line tells "left untouched" apart from "emptied".
    surface_.texts[kChannelValue] = "earlier line";
    view_->showAdapterStatus(wlan_);
    EXPECT_EQ(rereads_, c.rereads);
    EXPECT_EQ(surface_.state(kChannelValue), c.line);
  }
}

TEST_F(AdapterStatusViewTest, TheSignalGivesTheGaugeWidthAndTheTrayIcon) {
  struct Case {
    int dBm, fill, tray;
  };
  // The fills fit 2.75 for each dB above -90, cut to a whole number, with the signal held between
  // -89 and -31: -60 gives 30 * 2.75 = 82.5, so 82, and -95 counts as -89 and gives 2. The tray
  // icon changes every 10 dB, with the round value in the stronger step: -50 gives 169, -51 gives
  // 168.
  const Case cases[] = {{-60, 82, 168}, {-40, 137, 170}, {-95, 2, 165}, {-90, 2, 165}, {-89, 2, 165},
                        {-31, 162, 170}, {-20, 162, 170}, {-50, 110, 169}, {-51, 107, 168}, {-70, 55, 167},
                        {-80, 27, 166}, {-81, 24, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dBm);
    EXPECT_EQ(AdapterStatusView::gaugeFill(c.dBm), c.fill);
    EXPECT_EQ(AdapterStatusView::trayIcon(c.dBm), c.tray);
  }
  fresh();
  view_->drawSignal(-60, true, true);
  EXPECT_EQ(surface_.gauge, 82);
  EXPECT_EQ(trayIcons_, std::vector<int>{168});
  // No signal: the gauge is erased, the tray keeps its picture, the value is remembered.
  view_->drawSignal(-1, true, true);
  EXPECT_EQ(surface_.gauge, -1);
  EXPECT_EQ(trayIcons_, std::vector<int>{168});
  EXPECT_EQ(view_->lastSignal(), -1);
  // Not drawing: only the tray follows.
  view_->drawSignal(-75, false, true);
  EXPECT_EQ(surface_.gauge, -1);
  EXPECT_EQ(trayIcons_, (std::vector<int>{168, 166}));
  EXPECT_EQ(view_->lastSignal(), -75);

  // The page's own call updates the tray only for the tray's adapter.
  fresh();
  connectWireless(*wlan_, -45);
  state_.currentAdapter = wlan_;
  state_.trayAdapter = eth_;
  view_->showAdapterStatus(wlan_);
  EXPECT_TRUE(trayIcons_.empty());
  state_.trayAdapter = wlan_;
  // The signal is the same -45 as in the call before, yet the icon must go out: an unchanged value
  // is no reason to skip the tray.
  view_->showAdapterStatus(wlan_);
  EXPECT_EQ(trayIcons_, std::vector<int>{169});
}

TEST_F(AdapterStatusViewTest, ApplyEditAndDeleteFollowTheSelectionAndTheAdapter) {
  struct Case {
    const char* name;
    bool selected, wireless, connected, applying, probing;
    std::string buttons;
  };
  // Edit and Delete depend on the selection alone. Apply also needs an adapter that is not
  // applying, and on a wired adapter a connection and no running probe; a wireless one may be
  // applied while disconnected.
  const Case cases[] = {
      {"nothing selected", false, true, true, false, false, "1031 disabled | 1001 disabled | 1034 disabled"},
      {"wireless, selected", true, true, true, false, false, "1031 | 1001 | 1034"},
      {"wireless, disconnected, selected", true, true, false, false, false, "1031 | 1001 | 1034"},
      {"wireless, applying", true, true, true, true, false, "1031 disabled | 1001 | 1034"},
      {"wired, connected", true, false, true, false, false, "1031 | 1001 | 1034"},
      {"wired, no cable", true, false, false, false, false, "1031 disabled | 1001 | 1034"},
      {"wired, probing", true, false, true, false, true, "1031 disabled | 1001 | 1034"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    rowSelected_ = c.selected;
    state_.probeRunning = c.probing;
    AdapterEntry& a = c.wireless ? *wlan_ : *eth_;
    if (c.wireless) connectWireless(a);
    a.poweredOn = 1;
    // Set after connectWireless(), which would otherwise turn the disconnected wireless row into a
    // connected one.
    a.connected = c.connected ? 1 : 0;
    a.applying = c.applying ? 1 : 0;
    state_.currentAdapter = &a;
    view_->showAdapterStatus(&a);
    EXPECT_EQ(surface_.states({kApply, kEdit, kDelete}), c.buttons);
    a.applying = 0;
  }
  state_.probeRunning = false;
}

}  // namespace
}  // namespace qrv::ui
