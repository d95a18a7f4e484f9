// Power saving on a small notebook, on virtual time: the retry schedule of both kinds
// past the wrap, the release and give-back decisions at each timer expiry, what a
// release changes for the shown adapter and for one that is not shown, and the release
// through the real wireless control.

#include "engine/power_saving.h"

#include "tests/engine/apply_fixture.h"

#include <gtest/gtest.h>

namespace qrv::engine {
namespace {

using testing::ApplyRig;

/// The built-in "WLAN" and a wireless adapter on USB, the network "home" in range, and
/// automatic switching with its one profile Home.
std::string powerNotebook() {
  // The USB adapter starts as a copy of the built-in one, so everything that identifies it must be
  // replaced. The tests rely on the built-in adapter being index 0 and this one index 1.
  sim::test::AdapterSpec usb = testing::wlanAdapter();
  usb.id = "usb";
  usb.guid = "{33333333-2222-3333-4444-555555555555}";
  usb.description = "USB WLAN";
  usb.pnpId = "USB\\\\W2";  // not built in
  usb.connection = "Wireless Network Connection 2";
  return testing::lanNotebook("home", false)
      .adapter(testing::wlanAdapter())
      .adapter(usb)
      .options("exclusive_mode = 1\nmanual_switch = 0")
      .profile({"Home", "wireless", "ssid = \"home\"\norder = 1"});
}

// Counts 0 to 9 index the waits directly; from 10 on the index is r % 4 + 6 with power saving and
// r % 6 + 4 without. The wrap does not restart at the lowest index: count 10 gives index 8 both
// ways, so 30 s and 110 s, and count 12 gives 6 and 4, so 20 s and 10 s.
TEST(RetrySchedule, WaitsByAttemptWithAndWithoutPowerSavingPastTheWrap) {
  // applyRepeat 0 to 17, in seconds.
  const std::vector<uint32_t> saving = {2, 2, 3, 5, 10, 15, 20, 25, 30, 45, 30, 45, 20, 25, 30, 45, 20, 25};
  const std::vector<uint32_t> normal = {2, 3, 5, 5, 10, 20, 45, 80, 110, 150, 110, 150, 10, 20, 45, 80, 110, 150};
  for (uint32_t r = 0; r < saving.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(retryWaitMs(r, true), saving[r] * 1000);
    EXPECT_EQ(retryWaitMs(r, false), normal[r] * 1000);
  }
  // The index cycles 6..9 and 4..9 however large the count grows.
  EXPECT_EQ(retryIndex(0xFFFFFFFFu, true), 0xFFFFFFFFu % 4 + 6);
  EXPECT_EQ(retryIndex(0xFFFFFFFFu, false), 0xFFFFFFFFu % 6 + 4);
  // Exactly 1 means on. The value 2 must count as off, so a plain nonzero test would fail here.
  EXPECT_TRUE(powerSavingOn(1));
  EXPECT_FALSE(powerSavingOn(0));
  EXPECT_FALSE(powerSavingOn(2));
}

/// What the page was told, in order.
class RecordedPage final : public PowerSavingPage {
 public:
  void showConnectionLine(std::string_view text) override { calls.push_back("line \"" + std::string(text) + "\""); }
  void showAdapterStatus(AdapterEntry&) override { calls.push_back("status"); }
  void showManualSwitching() override { calls.push_back("manual"); }
  void clearInUse() override { calls.push_back("no row in use"); }
  std::vector<std::string> calls;
};

/// Power saving over the apply rig, with the radio calls recorded (or wireless control's).
class PowerRig {
 public:
  explicit PowerRig(bool realRadio = false)
      : rig(powerNotebook()),
        saving(PowerSaving::Ports{
            .engine = rig.engine,
            .options = rig.options,
            .clock = rig.d.book.clock,
            .trace = rig.d.book.trace,
            .releaseRadio = [this, realRadio](AdapterEntry& a) {
              // The call is noted before its result is known, so a failed release appears in the
              // list too.
              calls.push_back("release");
              return realRadio ? rig.wireless->releaseRadio(a) : releaseWorks;
            },
            .restartRadio = [this](AdapterEntry& a) {
              calls.push_back("restart");
              rig.wireless->restartRadio(a);
            },
            .demoteActive = [this] {
              calls.push_back("demote");
              rig.store.markers().demoteActive();
            }}) {
    // The page is a later member than the power saving object, so it can only be handed over here,
    // once both exist.
    saving.attachPage(&page);
    rig.d.book.run(1000);
  }
  AdapterEntry& at(size_t i) { return rig.at(i); }
  uint32_t now() { return rig.d.book.clock.tickCount(); }

  // Must stay ahead of the power saving object, whose ports are built from it. The recording
  // members below are used only when a port is called, after construction has ended.
  ApplyRig rig;
  PowerSaving saving;
  RecordedPage page;
  std::vector<std::string> calls;
  bool releaseWorks = true;
};

TEST(PowerSavingCheck, EachTimerExpiryDecidesByOptionMarkTimeAndAttempts) {
  // Stands for an expected lostTick of 0, because 0 in that column already means "marked just
  // now".
  constexpr uint32_t kUnset = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    uint8_t suspendNic;
    uint32_t powerSaving;
    int64_t lostAgoMs;  // -1: lostTick 0
    uint32_t attempts;
    bool released;
    std::vector<std::string> calls;
    uint32_t lostAfterAgo;  // how long ago lostTick is afterwards (kUnset: 0)
  };
  // Both limits are tried from each side: 300000 ms is not yet over and 300001 is, while 20
  // attempts release only 1 ms after the loss. In the last two rows the radio is already released,
  // so neither limit matters and the option alone decides.
  const Case cases[] = {
      {"the first expiry only starts the period", 1, 0, -1, 0, false, {}, 0},
      {"19 attempts, five minutes not over", 1, 0, 300000, 19, false, {}, 300000},
      {"19 attempts, five minutes over", 1, 0, 300001, 19, true, {"release", "demote"}, 300001},
      {"20 attempts release at once", 1, 0, 1, 20, true, {"release", "demote"}, 1},
      {"power saving off: nothing counts", 0, 0, 400000, 30, false, {}, 400000},
      {"another value is off too", 2, 0, 400000, 30, false, {}, 400000},
      {"released and still on: stays released", 1, 1, 400000, 30, false, {}, 400000},
      {"released and turned off: the radio comes back", 0, 1, 400000, 30, false, {"restart"}, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerRig r;
    AdapterEntry& a = r.at(0);  // the built-in adapter, not shown
    r.rig.options.suspendNic = c.suspendNic;
    a.powerSaving = c.powerSaving;
    // A lostTick of 0 means no period is running. The subtraction is unsigned, so a mark that
    // would lie before tick 0 wraps and still gives the right elapsed time.
    a.lostTick = c.lostAgoMs < 0 ? 0u : r.now() - static_cast<uint32_t>(c.lostAgoMs);
    a.applyRepeat = c.attempts;
    a.profileName = "Home";
    EXPECT_EQ(r.saving.check(a), c.released);
    EXPECT_EQ(r.calls, c.calls);
    // The mark is 1 after a release in this call, or when it was set and nothing was called. In
    // the give-back row the recorded restart makes the second condition false, so 0 is expected.
    EXPECT_EQ(a.powerSaving.load(), c.released || (c.powerSaving != 0 && c.calls.empty()) ? 1u : 0u);
    EXPECT_EQ(a.profileName.get(), c.released ? "" : "Home");
    if (c.lostAfterAgo == kUnset) {
      EXPECT_EQ(a.lostTick.load(), 0u);
    } else {
      // Virtual time stands still during the check, so the age can be compared exactly. A release
      // leaves the old mark in place: 300001 stays 300001.
      EXPECT_EQ(r.now() - a.lostTick.load(), c.lostAfterAgo);
    }
    EXPECT_TRUE(r.page.calls.empty());  // the adapter is not the one shown
    EXPECT_EQ(r.rig.options.manualSwitch.load(), 0u);
  }
}

TEST(PowerSavingCheck, AReleaseOfTheShownAdapterTurnsAutomaticSwitchingOff) {
  struct Case {
    const char* what;
    size_t adapter;
    bool shown;
    uint32_t manualBefore;
    std::vector<std::string> page;
    std::vector<std::string> calls;
    uint32_t manualAfter;
  };
  // Being built in decides whether the active profile is demoted, and being shown decides whether
  // the page is told. Manual switching is turned on only when both hold and it was off before.
  const Case cases[] = {
      {"built-in, shown, automatic", 0, true, 0,
       {"line \"(Powersaving)\"", "manual", "status", "no row in use"}, {"release", "demote"}, 1},
      {"built-in, shown, manual already", 0, true, 1, {"line \"(Powersaving)\"", "status", "no row in use"},
       {"release", "demote"}, 1},
      {"built-in, not shown", 0, false, 0, {}, {"release", "demote"}, 0},
      {"another adapter, shown: the mode stays", 1, true, 0, {"line \"(Powersaving)\"", "status", "no row in use"},
       {"release"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerRig r;
    AdapterEntry& a = r.at(c.adapter);
    ASSERT_EQ(r.at(0).builtIn.load(), 1u);
    ASSERT_EQ(r.at(1).builtIn.load(), 0u);
    r.rig.options.manualSwitch = c.manualBefore;
    r.rig.engine.currentAdapter = c.shown ? &a : nullptr;
    // Gives the demotion a marker to remove; without it the later check could not tell a demoted
    // profile from one that was never active.
    r.rig.store.markers().writeActive("Home");
    // With 1 ms elapsed the five minutes cannot be the reason, so the 20 attempts alone cause the
    // release.
    a.lostTick = r.now() - 1;
    a.applyRepeat = 20;
    a.profileName = "Home";
    EXPECT_TRUE(r.saving.check(a));
    EXPECT_EQ(r.page.calls, c.page);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.rig.options.manualSwitch.load(), c.manualAfter);
    std::string active;
    // The marker can still be read only after the USB adapter's release, which does not demote.
    EXPECT_EQ(r.rig.store.markers().readActive(active), a.builtIn == 0);
    EXPECT_EQ(a.powerSaving.load(), 1u);
    EXPECT_TRUE(r.rig.d.book.traced("power: adapter " + std::to_string(c.adapter) + ": radio released"));
  }
}

// A release that fails changes neither the released mark nor the profile name and demotes nothing.
// Restarting the period keeps the next expiry from trying again at once.
TEST(PowerSavingCheck, AFailedReleaseShowsDisconnectedAndStartsANewPeriod) {
  PowerRig r;
  AdapterEntry& a = r.at(0);
  r.releaseWorks = false;
  r.rig.engine.currentAdapter = &a;
  a.lostTick = r.now() - 400000;
  a.profileName = "Home";
  EXPECT_FALSE(r.saving.check(a));
  EXPECT_EQ(r.page.calls, std::vector<std::string>{"line \"(Disconnected)\""});
  EXPECT_EQ(a.lostTick.load(), r.now());
  EXPECT_EQ(a.powerSaving.load(), 0u);
  EXPECT_EQ(a.profileName.get(), "Home");
  // The next expiry within the new five minutes leaves the radio alone.
  r.rig.d.book.run(2000);
  EXPECT_FALSE(r.saving.check(a));
  // One entry for two checks: a second attempt would have been recorded even if it had failed.
  EXPECT_EQ(r.calls, std::vector<std::string>{"release"});
}

TEST(PowerSavingCheck, TurningPowerSavingOffGivesTheShownRadioBackAtTheNextExpiry) {
  PowerRig r;
  AdapterEntry& a = r.at(0);
  r.rig.engine.currentAdapter = &a;
  a.lostTick = r.now() - 1;
  a.applyRepeat = 20;
  ASSERT_TRUE(r.saving.check(a));
  // Only the page's record is emptied. The radio calls are kept, so the last expectation covers
  // the release and the give-back in order.
  r.page.calls.clear();
  r.rig.options.suspendNic = 0;
  EXPECT_FALSE(r.saving.check(a));
  EXPECT_EQ(a.powerSaving.load(), 0u);
  // With the mark back at 0, a later loss begins a full new period instead of counting from the
  // old one.
  EXPECT_EQ(a.lostTick.load(), 0u);
  EXPECT_EQ(r.page.calls, (std::vector<std::string>{"line \"(Disconnected)\"", "status"}));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"release", "demote", "restart"}));
}

TEST(PowerSavingCheck, TheRealReleaseDisassociatesTheRadio) {
  PowerRig r(true);
  AdapterEntry& a = r.at(0);
  // Setting up the rig may already have set OIDs, so the release is measured as a difference of
  // exactly one.
  const size_t before = r.rig.oidSets();
  a.lostTick = r.now() - 300001;
  EXPECT_TRUE(r.saving.check(a));
  EXPECT_EQ(r.rig.oidSets(), before + 1);
  EXPECT_EQ(a.powerSaving.load(), 1u);
}

}  // namespace
}  // namespace qrv::engine
