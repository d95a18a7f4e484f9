// The apply worker on a small notebook, on virtual time: the profile checks in their
// order with their texts and results, the clash of fixed addresses, the wait on another
// adapter's reset, the report delay, exclusive mode off, the Apply button's repeat count,
// the hand-over to the next candidate after an automatic failure, and the completion.

#include "tests/engine/apply_fixture.h"

#include "platform/ipv4_dword.h"
#include "platform/thread.h"
#include "tests/engine/slow_page.h"

#include <gtest/gtest.h>

namespace qrv::engine {
namespace {

using testing::ApplyRig;
using testing::Reported;
using testing::runUntil;

/// "WLAN" and "LAN" on the LAN with the network "home" in range, two printers, and
/// profiles of every kind the checks tell apart; `extraProfiles` follow them.
std::string notebook(const std::string& options, const std::string& extraProfiles = "") {
  // "Nowhere" has order 1 and "Home" order 2, and only "home" is in range; the automatic hand-over
  // test depends on that sequence. The text in `extraProfiles` is appended as it stands after the
  // generated TOML, so it must be complete tables of its own.
  return testing::twoAdapterNotebook("home")
             .options(options)
             .profile({"Nowhere", "wireless", "ssid = \"nowhere\"\norder = 1"})
             .profile({"Home", "wireless", "ssid = \"home\"\norder = 2"})
             .profile({"Five", "wireless", "ssid = \"five\"\nband = \"a\""})
             .profile({"Broken", "wireless", "ssid = \"broken\"\nomit = [\"SSID\"]\nswitch = false"})
             .profile({"Home fixed", "wireless",
                       "ssid = \"home\"\nswitch = false\ndhcp = false\nip = \"10.0.0.60\"\n"
                       "subnet = \"255.255.255.0\"\ngateway = \"10.0.0.1\"\ndns1 = \"10.0.0.2\"\n"
                       "printer = \"Office Laser\""})
             .printer("Office Laser")
             .printer("Home Inkjet", true)
             .profile({"Office", "wired", "dhcp = false\nip = \"10.0.0.50\"\nsubnet = \"255.255.255.0\""})
             .toml() +
         extraProfiles;
}

// With the manual switch on, the tests here see one report for one start. The automatic variant
// below differs in that option alone, and there a failed apply may start the next candidate by
// itself.
constexpr const char* kManual = "manual_switch = 1\nexclusive_mode = 1\n";
constexpr const char* kAutomatic = "manual_switch = 0\nexclusive_mode = 1\n";

// Every row gets a fresh rig, so the recorded status texts, the OID count and the trace belong to
// one apply only. The assertions cover both halves of an early end: what the user is told, and
// that the adapter is released again.
TEST(ApplyWorker, AProfileThatCannotBeUsedEndsWithItsTextAndResult4BeforeAnyOid) {
  struct Case {
    const char* profile;
    size_t adapter;
    std::string text;
  };
  // The rows take the checks one at a time: a name that is in no profile, a wired profile on the
  // wireless adapter, a wireless profile on the wired one, a band the adapter's mode does not
  // match, and a profile whose SSID key is left out.
  const Case cases[] = {
      {"Missing", 0, "Profile is not exist."},
      {"Office", 0, "The profile and device is mismatched"},
      {"Home", 1, "The profile and device is mismatched"},
      {"Five", 0, "Wireless mode is mismatch to current device "},
      {"Broken", 0, "Profile is damaged\nCan't process further."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& a = rig.at(c.adapter);
    // Taken before the start, on the rig's virtual clock, so the difference to `atMs` is the
    // worker's own waiting and does not depend on the speed of the machine.
    const uint64_t started = rig.d.book.clock.monotonicMs();
    const Reported r = rig.applyAndWait(c.profile, a);
    EXPECT_EQ(r.result, apply_result::kUnusable);
    EXPECT_LT(r.atMs - started, kReportDelayMs);  // no report delay without its bit
    // The whole list is compared, so a further text between the first status and the refusal would
    // fail the test as well.
    EXPECT_EQ(rig.statusTexts(c.adapter), (std::vector<std::string>{"Preparing to apply", c.text}));
    // No OID set at all means the refusal came before the worker changed anything on the adapter.
    EXPECT_EQ(rig.oidSets(), 0u);
    EXPECT_EQ(a.applying.load(), 0u);
    // On a wireless adapter the result's bit 4 forgets the name; a wired one keeps it.
    EXPECT_EQ(a.profileName.get(), a.wireless != 0 ? "" : c.profile);
    EXPECT_TRUE(rig.d.book.traced("apply: end adapter " + std::to_string(c.adapter) + " \"" + c.profile +
                                  "\" result 4: \"Preparing to apply\", \"" + testing::escaped(c.text) + "\""));
    EXPECT_TRUE(rig.side.called("controls"));
    EXPECT_TRUE(rig.notices.empty());
  }
}

TEST(ApplyWorker, AnApplyThatTakesEndsInUseWithItsNoticeAndMarker) {
  struct Case {
    const char* profile;
    size_t adapter;
    const char* printer;  // the default printer afterwards
  };
  // Only "Home fixed" names a printer, so only that row moves the default to "Office Laser"; the
  // other two must leave "Home Inkjet" as the default.
  const Case cases[] = {
      {"Home", 0, "Home Inkjet"},
      {"Home fixed", 0, "Office Laser"},
      {"Office", 1, "Home Inkjet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& a = rig.at(c.adapter);
    const Reported r = rig.applyAndWait(c.profile, a);
    EXPECT_EQ(r.result, apply_result::kSuccess);
    EXPECT_EQ(a.statusText.get(), "In use");
    EXPECT_EQ(a.profileName.get(), c.profile);
    EXPECT_EQ(a.applying.load(), 0u);
    EXPECT_EQ(rig.statusTexts(c.adapter).front(), "Preparing to apply");
    EXPECT_EQ(rig.notices, std::vector<std::string>{"Apply the profile\n\"" + std::string(c.profile) + "\"\nis completed!"});
    EXPECT_EQ(rig.d.book.nb().spooler().defaultPrinter(), c.printer);
    std::string active;
    // The active marker is kept for wireless applies only: after "Office" on the wired adapter,
    // reading it must fail, and `active` is then not looked at.
    EXPECT_EQ(rig.store.markers().readActive(active), a.wireless != 0);
    if (a.wireless != 0) {
      EXPECT_EQ(active, c.profile);
    }
    EXPECT_TRUE(rig.d.book.traced("apply: end adapter " + std::to_string(c.adapter) + " \"" + c.profile +
                                  "\" result 0: \"Preparing to apply\""));
  }
}

TEST(ApplyWorker, AnAdapterRemovedMidwayEndsWithAFailureAndNoMarker) {
  // The three moments drop the adapter at different depths of the apply: right after the start,
  // shortly after it, and well into the work. Each must still end in exactly one report.
  for (const uint64_t afterMs : {1u, 50u, 400u}) {
    SCOPED_TRACE(afterMs);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& wlan = rig.at(0);
    // Started without waiting, since the removal has to happen while the apply is still running.
    rig.worker.start("Home fixed", wlan, 1);
    rig.d.book.run(afterMs);
    ASSERT_TRUE(rig.d.book.nb().changes().removeAdapter("wlan"));
    // Steps of 100 ms, at most 1200 of them, give the worker up to 120 s of virtual time to notice
    // the loss; the loop stops at the first report.
    for (int i = 0; i < 1200 && rig.reportCount() == 0; ++i) rig.d.book.run(100);
    ASSERT_EQ(rig.reportCount(), 1u);
    // Which failure it is depends on the step the removal hits, so the test excludes success and
    // leaves the exact result open.
    EXPECT_NE(rig.reports[0].result, apply_result::kSuccess);
    EXPECT_EQ(wlan.applying.load(), 0u);
    std::string active;
    EXPECT_FALSE(rig.store.markers().readActive(active));
    EXPECT_TRUE(rig.notices.empty());
  }
}

TEST(ApplyWorker, AFixedAddressOfAnotherBusyAdapterEndsWith6AfterTheReportDelay) {
  struct Case {
    const char* what;
    bool connected, applying;
    bool sameDevicePrefix;  // the other entry's device name begins with this one's
    uint32_t result;
  };
  const Case cases[] = {
      {"the other adapter is connected", true, false, false, apply_result::kAddressClash},
      {"the other adapter is applying", false, true, false, apply_result::kAddressClash},
      {"an entry of the same device is no other adapter", true, false, true, apply_result::kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& wlan = rig.at(0);
    AdapterEntry& eth = rig.at(1);
    // The entry's fields are written directly, without running an apply on it. DHCP has to be off
    // here, so that the configured address stands for a fixed one.
    wlan.dhcp = 0;
    wlan.configuredIp = *platform::ipv4DwordFromText("10.0.0.50");
    wlan.connected = c.connected ? 1 : 0;
    wlan.applying = c.applying ? 1 : 0;
    // With "#2" added, the wireless entry's name begins with the wired entry's full name. The
    // address is still the same and the entry still connected, yet the apply must succeed.
    if (c.sameDevicePrefix) wlan.deviceName = eth.deviceName.get() + "#2";
    const uint64_t started = rig.d.book.clock.monotonicMs();
    const Reported r = rig.applyAndWait("Office", eth);
    EXPECT_EQ(r.result, c.result);
    if (c.result == apply_result::kAddressClash) {
      // Unlike the unusable profiles above, which report within the delay, a clash is reported
      // only after the full delay has passed.
      EXPECT_GE(r.atMs - started, kReportDelayMs);
      EXPECT_EQ(rig.statusTexts(1).back(), "IP conflicts with other device in system.");
    }
  }
}

TEST(ApplyWorker, AnIdleAdapterOnTheSameAddressIsPutBackToDhcpFirst) {
  ApplyRig rig(notebook(kManual));
  AdapterEntry& wlan = rig.at(0);
  wlan.dhcp = 0;
  wlan.connected = 0;
  wlan.configuredIp = *platform::ipv4DwordFromText("10.0.0.50");
  std::vector<AdapterEntry*> reset;
  // The hook notes which adapter is reset and then does the real reset. Returning true without it
  // would leave the address on the other adapter.
  rig.resetHook = [&](AdapterEntry& b) {
    reset.push_back(&b);
    return rig.tcpip->resetToDhcp(b);
  };
  const Reported r = rig.applyAndWait("Office", rig.at(1));
  // One entry, and the right one: the reset goes to the adapter holding the address, not to the
  // one being applied, and is not repeated.
  EXPECT_EQ(reset, std::vector<AdapterEntry*>{&wlan});
  const std::vector<std::string> texts = rig.statusTexts(1);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1], "Adjusting Other Device's IP");
  EXPECT_EQ(r.result, apply_result::kSuccess);
  EXPECT_EQ(rig.at(1).statusText.get(), "In use");

  // A reset that fails leaves the clash.
  ApplyRig failing(notebook(kManual));
  // Same idle holder as before, so the worker again gets as far as the reset; here the hook
  // refuses it, and the apply must end with the clash.
  failing.at(0).dhcp = 0;
  failing.at(0).configuredIp = *platform::ipv4DwordFromText("10.0.0.50");
  failing.at(0).connected = 0;
  failing.resetHook = [](AdapterEntry&) { return false; };
  EXPECT_EQ(failing.applyAndWait("Office", failing.at(1)).result, apply_result::kAddressClash);
  EXPECT_EQ(failing.statusTexts(1).back(), "IP conflicts with other device in system.");
}

// Ten tests 500 ms apart make a limit of 5000 ms. One row never clears the busy flag and runs into
// the limit; the other clears it after 1200 ms, and the apply goes on to its normal checks.
TEST(ApplyWorker, AnotherAdaptersResetIsWaitedForAtMostTenTimes500Ms) {
  struct Case {
    const char* what;
    int64_t clearAfterMs;  // -1: never
    uint32_t result;
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {"still busy after ten tests", -1, apply_result::kBusyOrTcpipFailed,
       {"Adjusting this device for other device's IP", "Other profile is processing this device."}},
      {"the reset ends in time", 1200, apply_result::kAddressClash,
       {"Adjusting this device for other device's IP", "Preparing to apply"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& eth = rig.at(1);
    // The wireless entry is connected on the same fixed address, so once the wait is over the
    // second row ends with a clash. That result proves the apply went past the wait.
    rig.at(0).dhcp = 0;
    rig.at(0).connected = 1;
    rig.at(0).configuredIp = *platform::ipv4DwordFromText("10.0.0.50");
    // Set before the start, so that the worker finds the wired adapter busy at its very first
    // test.
    eth.commandRunning = 1;
    const uint64_t started = rig.d.book.clock.monotonicMs();
    rig.worker.start("Office", eth, 1);
    if (c.clearAfterMs >= 0) {
      rig.d.book.run(static_cast<uint64_t>(c.clearAfterMs));
      eth.commandRunning = 0;
    }
    for (int i = 0; i < 200 && rig.reportCount() == 0; ++i) rig.d.book.run(100);
    ASSERT_EQ(rig.reportCount(), 1u);
    const Reported r = rig.reports[0];
    EXPECT_EQ(r.result, c.result);
    const std::vector<std::string> texts = rig.statusTexts(1);
    ASSERT_GE(texts.size(), 2u);
    // Only the first two texts are compared: they tell giving up from going on, and the second row
    // adds its clash text later.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), c.first);
    if (c.clearAfterMs < 0) {
      // The two bounds enclose the wait: not before all ten tests are used up, and less than one
      // report delay after them, so this end adds no report delay.
      EXPECT_GE(r.atMs - started, kBusyPolls * kBusyPollMs);
      EXPECT_LT(r.atMs - started, kBusyPolls * kBusyPollMs + kReportDelayMs);
    }
  }
}

// The wireless half of the apply is done and the TCP/IP half is left out: OIDs are set, but no
// TCP/IP work is in progress afterwards, and the page's controls are not touched.
TEST(ApplyWorker, WithExclusiveModeOffAWirelessApplySetsTheNetworkAndEndsWith8) {
  ApplyRig rig(notebook("manual_switch = 1\nexclusive_mode = 0\n"));
  AdapterEntry& wlan = rig.at(0);
  const Reported r = rig.applyAndWait("Home", wlan);
  EXPECT_EQ(r.result, apply_result::kExclusiveOff);
  EXPECT_GT(rig.oidSets(), 0u);
  EXPECT_EQ(wlan.applying.load(), 0u);
  EXPECT_EQ(wlan.tcpipInProgress.load(), 0u);
  EXPECT_FALSE(rig.d.book.traced("TCP/IP configuration is not available"));
  EXPECT_FALSE(rig.side.called("controls"));
}

TEST(ApplyWorker, PressingApplyTwiceForTheSameProfileCountsARepeat) {
  ApplyRig rig(notebook(kManual));
  AdapterEntry& wlan = rig.at(0);
  // The button takes its target from the engine's current adapter and its profile from the page's
  // selection, so both must be in place before a press.
  rig.engine.currentAdapter = &wlan;
  // A profile that does not exist ends quickly and without success, which leaves the remembered
  // name in place for the second press.
  rig.side.selection.name = "Missing";
  rig.side.selection.isWireless = 1;
  for (int press = 0; press < 2; ++press) {
    // The count before each press lets the loop wait for that press's own report. Without the
    // wait, the second press could meet an adapter that is still applying and be refused instead
    // of counted.
    const size_t before = rig.reportCount();
    rig.worker.applyButton();
    for (int i = 0; i < 100 && rig.reportCount() == before; ++i) rig.d.book.run(100);
  }
  EXPECT_TRUE(rig.d.book.traced("apply: start adapter 0 \"Missing\" mode 1 repeat 0"));
  EXPECT_TRUE(rig.d.book.traced("apply: start adapter 0 \"Missing\" mode 1 repeat 1"));
  const std::vector<std::string> calls = rig.side.calls();
  // Guards the iterator arithmetic below, which reads the first three calls.
  ASSERT_GE(calls.size(), 4u);
  // The shown wireless adapter: the Disable button, the Apply button off, the row marked.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"disable button", "apply off", "applying \"Missing\""}));
  // The name outlives the failed applies, which is how the second press is recognised as a repeat;
  // a successful completion clears it.
  EXPECT_EQ(wlan.lastAppliedName.get(), "Missing");
}

TEST(ApplyWorker, NoSelectionOrNoAdapterStartsNothing) {
  ApplyRig rig(notebook(kManual));
  rig.worker.applyButton();  // no adapter shown
  rig.engine.currentAdapter = &rig.at(0);
  rig.worker.applyButton();  // nothing selected
  // Gives a wrongly started worker a second of virtual time to show itself before the empty report
  // list and trace are checked.
  rig.d.book.run(1000);
  EXPECT_EQ(rig.reportCount(), 0u);
  EXPECT_TRUE(rig.d.book.trace.channel("apply").empty());
}

// One start yields two reports: "Nowhere" fails because its network is not in range, and its
// completion starts "Home", the next in order.
TEST(ApplyWorker, AFailedAutomaticApplyHandsOverToTheNextCandidateAtOnce) {
  ApplyRig rig(notebook(kAutomatic));
  AdapterEntry& wlan = rig.at(0);
  // A precondition of the scenario, asserted so that a change to the notebook fails here and not
  // in the hand-over further down.
  ASSERT_EQ(wlan.builtIn.load(), 1u);
  rig.worker.start("Nowhere", wlan, 0);
  for (int i = 0; i < 1200 && rig.reportCount() < 2; ++i) rig.d.book.run(100);
  ASSERT_EQ(rig.reportCount(), 2u);
  EXPECT_EQ(rig.reports[0].name, "Nowhere");
  EXPECT_EQ(rig.reports[0].result, apply_result::kWirelessFailed);
  EXPECT_EQ(rig.reports[1].name, "Home");
  EXPECT_TRUE(rig.d.book.traced("apply: next candidate \"Home\""));
  EXPECT_TRUE(rig.d.book.traced("apply: start adapter 0 \"Home\" mode 0"));
  // The failure itself gave no notice; the candidate that took did.
  EXPECT_EQ(rig.reports[1].result, apply_result::kSuccess);
  EXPECT_EQ(rig.notices, std::vector<std::string>{"Apply the profile\n\"Home\"\nis completed!"});
  EXPECT_EQ(wlan.applying.load(), 0u);
}

// `complete` is called directly, without a worker thread, so the entry must first be put into the
// state of a running automatic apply.
TEST(ApplyWorker, AFailedAutomaticApplyWithoutALaterCandidateCountsARepeat) {
  ApplyRig rig(notebook(kAutomatic));
  AdapterEntry& wlan = rig.at(0);
  // Both values start at zero, so that the repeat count going from 0 to 1 and the tick becoming
  // non-zero can only come from this completion.
  wlan.applyRepeat = 0;
  wlan.lostTick = 0;
  wlan.applying = 1;
  wlan.applyMode = 0;
  ApplyRequest request{"Home", &wlan, 0};  // Home has the greatest order of the candidates
  rig.worker.complete(request, apply_result::kWirelessFailed);
  EXPECT_EQ(wlan.applyRepeat.load(), 1u);
  EXPECT_NE(wlan.lostTick.load(), 0u);
  EXPECT_EQ(wlan.applying.load(), 0u);
  EXPECT_FALSE(rig.d.book.traced("apply: next candidate"));
  std::string active;
  EXPECT_FALSE(rig.store.markers().readActive(active));
}

// Calls `complete` on its own to check everything a success leaves behind: marker, entry fields,
// notice, page calls and binding order.
TEST(ApplyWorker, ASuccessfulCompletionRecordsTheProfileAndOrdersTheBindings) {
  ApplyRig rig(notebook(kManual + std::string("dev_priority = 1\n")));
  AdapterEntry& wlan = rig.at(0);
  rig.engine.currentAdapter = &wlan;
  wlan.applying = 1;
  // The name and the count of 2 are leftovers of earlier presses; starting from non-empty values
  // makes their clearing visible.
  wlan.lastAppliedName = "Home";
  wlan.applyRepeat = 2;
  ApplyRequest request{"Home", &wlan, 0};
  rig.worker.complete(request, apply_result::kSuccess);

  std::string active;
  EXPECT_TRUE(rig.store.markers().readActive(active));
  EXPECT_EQ(active, "Home");
  EXPECT_EQ(wlan.applying.load(), 0u);
  EXPECT_EQ(wlan.applyRepeat.load(), 0u);
  EXPECT_EQ(wlan.lastAppliedName.get(), "");
  EXPECT_EQ(wlan.profileInEffect.load(), 1u);
  EXPECT_EQ(wlan.profileName.get(), "Home");
  EXPECT_EQ(wlan.statusText.get(), "In use");
  EXPECT_EQ(rig.notices, std::vector<std::string>{"Apply the profile\n\"Home\"\nis completed!"});
  EXPECT_EQ(rig.side.calls(), (std::vector<std::string>{"in use \"Home\"", "controls"}));
  // DevPriority 1: the applied adapter goes first, and the line says so.
  EXPECT_EQ(rig.d.table.primary(), &wlan);
  EXPECT_TRUE(rig.d.book.traced("sim: binding order: wlan, eth"));
  EXPECT_TRUE(rig.d.book.traced("priority: line for adapter 0: \"The System uses this device for network mainly\" green"));
}

TEST(ApplyWorker, ACompletionAfterExclusiveModeWentOffLeavesTheAdapterAlone) {
  ApplyRig rig(notebook(kManual));
  AdapterEntry& wlan = rig.at(0);
  wlan.applying = 1;
  // Switched off after the rig was built with it on, as when the option changes while an apply is
  // running.
  rig.options.exclusiveMode = 0;
  ApplyRequest request{"Home", &wlan, 0};
  rig.worker.complete(request, apply_result::kSuccess);
  // The full call list is compared, so neither the "in use" mark nor the controls may be touched,
  // although the result passed in was success.
  EXPECT_EQ(rig.side.calls(), std::vector<std::string>{"lines \"N/A\" \"Quorvane doens't manage the profile\""});
  std::string active;
  EXPECT_FALSE(rig.store.markers().readActive(active));
  EXPECT_EQ(wlan.profileInEffect.load(), 0u);
  // The claim is released even though the result is otherwise ignored; a flag left set would have
  // later starts on this adapter refused.
  EXPECT_EQ(wlan.applying.load(), 0u);
  EXPECT_TRUE(rig.notices.empty());
}

TEST(ApplyWorker, AManualFailureOnTheBuiltInAdapterDemotesTheMarkerOnlyForAnUnusableProfile) {
  struct Case {
    uint32_t result;
    bool demoted;
  };
  // Same adapter, profile and mode in both rows, so the result alone decides. A failed connection
  // keeps the marker and the profile name, an unusable profile loses both.
  for (const Case c : {Case{apply_result::kWirelessFailed, false}, Case{apply_result::kUnusable, true}}) {
    SCOPED_TRACE(c.result);
    // The added table stores "Home" as the active marker in advance; the test then looks at
    // whether it survives the completion.
    ApplyRig rig(notebook(kManual) + "\n[stored]\nactive_profile = \"Home\"\n");
    AdapterEntry& wlan = rig.at(0);
    wlan.applying = 1;
    wlan.applyMode = 1;
    wlan.profileName = "Home";
    ApplyRequest request{"Home", &wlan, 0};
    rig.worker.complete(request, c.result);
    std::string active;
    EXPECT_EQ(rig.store.markers().readActive(active), !c.demoted);
    EXPECT_EQ(wlan.profileName.get(), c.demoted ? "" : "Home");
    // The list's mark is cleared with an empty name in both rows, also where the entry keeps its
    // profile name.
    EXPECT_EQ(rig.side.calls(), (std::vector<std::string>{"in use \"\"", "controls"}));
    EXPECT_EQ(wlan.applying.load(), 0u);
  }
}

/// Which of the page's calls takes a while.
enum class SlowCall { listMark, applyButton, pageLine };

/// The list, the page and its lines, with one kind of call slow (testing::SlowCalls).
class SlowSide final : public ApplyList, public ApplyPage, public PageLines, public testing::SlowCalls {
 public:
  SlowSide(platform::Clock& clock, SlowCall which) : SlowCalls(clock), which_(which) {}
  // Reports that nothing is selected; the test using this page starts its apply through the worker
  // directly and needs no selection.
  bool selected(profiles::ProfileListEntry&) override {
    note();
    return false;
  }
  void markApplying(AdapterEntry&, std::string_view) override { call(SlowCall::listMark); }
  void markInUse(AdapterEntry&, std::string_view) override { note(); }
  void enableControls(AdapterEntry&) override { note(); }
  void turnOnAutoSwitch(std::string_view) override { note(); }
  void showDisableButton() override { note(); }
  void enableApply(bool) override { call(SlowCall::applyButton); }
  void showAdhocNote() override { note(); }
  void showConnectionLine(std::string_view) override { note(); }
  void showPageLines(std::string_view, std::string_view) override { note(); }
  void setStatusLine(std::string_view) override { call(SlowCall::pageLine); }
  void setProfileLine(std::string_view) override { call(SlowCall::pageLine); }

 private:
  // Sends the chosen kind to `slow()` and the other kinds to `note()`, so in each run only one
  // kind of call can be the one held up at the detach.
  void call(SlowCall kind) {
    if (kind == which_) {
      slow();
    } else {
      note();
    }
  }
  // Written by the constructor only, so the worker's thread and the starting thread can read it
  // without a lock.
  SlowCall which_;
};

// The view's shutdown order while an apply's thread is inside a call into the page: the
// list's applying mark and the page's lines on the worker's thread, the Apply button
// from the thread that starts the apply (the wired probe's). The call under way comes
// out before the page is let go, none follows, and the apply still ends.
TEST(ApplyWorker, APageCallUnderWayAtTheDetachComesOutBeforeThePageGoes) {
  struct Case {
    const char* what;
    SlowCall slow;
  };
  const Case cases[] = {
      {"the list's applying mark", SlowCall::listMark},
      {"the Apply button", SlowCall::applyButton},
      {"the page's lines", SlowCall::pageLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& lan = rig.at(1);
    rig.engine.currentAdapter = &lan;
    // Declared after the rig and therefore destroyed before it, so every pointer to the page must
    // be taken back within this iteration.
    SlowSide page(rig.d.book.clock, c.slow);
    rig.engine.attachPage(&page);
    rig.worker.attachPage(&page);
    rig.worker.attachList(&page);
    // The start needs a thread of its own: the Apply button is called on the starting thread, and
    // a slow call there would hold up the test itself before it could detach.
    const auto probe =
        platform::Thread::start(rig.d.book.clock, "wired probe", [&] { rig.worker.start("Office", lan, 1); });
    // The detach must meet a call in progress, so the test first waits until one is inside the
    // page.
    ASSERT_TRUE(runUntil(rig.d.book, [&] { return page.inside.load(); }, 5000)) << "no call reached the page";

    EXPECT_TRUE(testing::detachAndLetGo(rig.d.book, *rig.gate, page, [&] {
      // The same object is attached in three places, and each has to let go of it; one pointer
      // left behind could bring a call after the page is gone.
      rig.engine.attachPage(nullptr);
      rig.worker.attachPage(nullptr);
      rig.worker.attachList(nullptr);
    })) << "the page call did not come out";
    EXPECT_TRUE(runUntil(rig.d.book, [&] { return rig.reportCount() == 1; }, 60000, 100));
    // A zero timeout: with the report in, the starting thread must already have finished.
    EXPECT_TRUE(probe->join(0));
    EXPECT_GE(page.calls.load(), 1);
    EXPECT_EQ(page.afterLetGo.load(), 0);
  }
}

// A second start on an adapter that is applying is refused, whoever makes it: two
// starters at once (the monitor's and the wired probe's threads), and the Apply button's
// path (the command line's too) while an apply runs. One apply runs and ends, and
// `applying` is clear afterwards.
TEST(ApplyWorker, ASecondStartOnAnApplyingAdapterIsRefused) {
  for (const bool together : {true, false}) {
    SCOPED_TRACE(together ? "two starters at once" : "the Apply button's path during an apply");
    ApplyRig rig(notebook(kManual));
    AdapterEntry& lan = rig.at(1);
    std::vector<std::shared_ptr<platform::Thread>> starters;
    if (together) {
      for (const char* name : {"monitor", "wired probe"}) {
        // The threads capture the rig and the entry by reference; both outlive them, as the
        // threads are joined before the iteration ends.
        starters.push_back(
            platform::Thread::start(rig.d.book.clock, name, [&] { rig.worker.start("Office", lan, 0); }));
      }
    } else {
      rig.worker.start("Office", lan, 0);
      // 50 ms is enough for the apply to be under way and too short for it to end; the assertion
      // below confirms this before the second attempt.
      rig.d.book.run(50);
      ASSERT_EQ(lan.applying.load(), 1u);
      profiles::ProfileListEntry entry;
      entry.name = "Office";
      EXPECT_EQ(rig.worker.applyEntry(entry, lan), ApplyWorker::EntryStart::applying);
    }
    EXPECT_TRUE(runUntil(rig.d.book, [&] { return rig.reportCount() >= 1; }, 60000, 100));
    rig.d.book.run(30000);  // time for a second apply, if one had started
    for (const auto& t : starters) EXPECT_TRUE(t->join(0));
    size_t starts = 0;
    for (const std::string& l : rig.d.book.trace.channel("apply")) {
      // Adds 1 for a matching line and 0 otherwise. The refusal's line begins "apply: not
      // started", so it does not match and is not counted as a start.
      starts += l.find("apply: start adapter 1") != std::string::npos;
    }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(rig.reportCount(), 1u);
    EXPECT_TRUE(rig.d.book.traced("apply: not started (the adapter is applying already): adapter 1 \"Office\""));
    EXPECT_EQ(lan.applying.load(), 0u);
    EXPECT_EQ(lan.statusText.get(), "In use");
  }
}

// The Apply button's path tells why it started nothing. The wired check's question
// lets other work run, so the cable may go or another apply may begin before the
// answer; the one that began is the only apply that runs.
TEST(ApplyWorker, TheApplyButtonsPathSaysWhyNothingStarted) {
  using Start = ApplyWorker::EntryStart;
  enum class During { nothing, unplug, engineApply };
  struct Case {
    const char* what;
    bool checkPasses;
    bool yes;
    During during;
    bool ending;
    Start expected;
    size_t applies;
  };
  // In the first row the answer would be No and the apply still starts, so a passed check asks
  // nothing. The last row also passes the check, but the stopped worker takes no new apply.
  const Case cases[] = {
      {"the check passes", true, false, During::nothing, false, Start::started, 1},
      {"the check fails, answered No", false, false, During::nothing, false, Start::declined, 0},
      {"answered Yes, the cable out by then", false, true, During::unplug, false, Start::unplugged, 0},
      {"answered Yes, the engine began an apply meanwhile", false, true, During::engineApply, false, Start::applying, 1},
      {"the program is ending", true, false, During::nothing, true, Start::ending, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyRig rig(notebook(kManual));
    AdapterEntry& lan = rig.at(1);
    // Turns on the wired check, without which neither the check's result nor the question would
    // come into play.
    rig.options.intCheck8023 = 1;
    rig.wiredCheck = [&](AdapterEntry&, const profiles::ProfileListEntry&) { return c.checkPasses; };
    // Whatever happens "during" the question is done inside the hook, before the answer is
    // returned, so the worker has to look at the cable and the applying flag again afterwards.
    rig.askContinue = [&] {
      if (c.during == During::unplug) lan.connected = 0;
      if (c.during == During::engineApply) {
        EXPECT_TRUE(rig.worker.start("Office", lan, 0));
      }
      return c.yes;
    };
    if (c.ending) {
      ASSERT_TRUE(rig.worker.stop(0));
    }
    profiles::ProfileListEntry entry;
    entry.name = "Office";
    EXPECT_EQ(rig.worker.applyEntry(entry, lan), c.expected);
    // Rows without an apply never produce a report, so waiting for one would only run into the
    // timeout.
    if (c.applies != 0) {
      EXPECT_TRUE(runUntil(rig.d.book, [&] { return rig.reportCount() >= 1; }, 60000, 100));
    }
    rig.d.book.run(30000);  // time for another apply, if one had started
    size_t starts = 0;
    for (const std::string& l : rig.d.book.trace.channel("apply")) {
      starts += l.find("apply: start adapter 1") != std::string::npos;
    }
    // In the row where the engine began an apply, the single start is the engine's; the button's
    // path must add none.
    EXPECT_EQ(starts, c.applies);
    EXPECT_EQ(lan.applying.load(), 0u) << "nothing left claimed";
  }
}

}  // namespace
}  // namespace qrv::engine
