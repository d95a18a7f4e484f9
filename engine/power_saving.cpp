/*
 * Runs a small state machine for each adapter, held in the adapter's own fields: `lostTick` 0
 * means no period is running, another value is its start, and `powerSaving` marks a released
 * radio. `check` picks the step and hands over to `giveBack` or `release`, which reach the radio
 * through the ports. Page updates are made only for the adapter shown and are skipped while no
 * page is attached.
 */
#include "engine/power_saving.h"

#include "netconfig/adapter_table.h"

namespace qrv::engine {

namespace {
constexpr int kMsgRadioBack = 76;
constexpr int kMsgPowersaving = 77;
constexpr int kMsgReleaseFailed = 80;
}  // namespace

void PowerSaving::trace(const AdapterEntry& a, const std::string& what) {
  ports_.trace.add("power", "adapter " + std::to_string(ports_.engine.adapters().indexOf(&a)) + ": " + what);
}

void PowerSaving::connectionLine(int message) {
  if (page_ != nullptr) page_->showConnectionLine(ports_.engine.catalogue().text(message));
}

bool PowerSaving::check(AdapterEntry& a) {
  const bool saving = powerSavingOn(ports_.options.suspendNic.load());
  // A marked adapter ends here, so a released radio is not released twice.
  if (a.powerSaving != 0) {
    if (!saving) giveBack(a);
    return false;
  }
  if (!saving) return false;
  const uint32_t now = ports_.clock.tickCount();
  // Even with `applyRepeat` at the limit, this expiry only starts the period; the limit counts
  // from the next one.
  if (a.lostTick == 0) {
    a.lostTick = now;
    trace(a, "five minutes without a network count from now");
    return false;
  }
  // Unsigned subtraction survives a wrap of the tick counter: from 4294967000 to 704 gives 1000
  // ms. Exactly 300000 ms still waits.
  if (now - a.lostTick.load() <= kReleaseDelayMs && a.applyRepeat < kAttemptLimit) return false;
  return release(a);
}

void PowerSaving::giveBack(AdapterEntry& a) {
  if (ports_.restartRadio) ports_.restartRadio(a);
  trace(a, "radio given back");
  if (!ports_.engine.isCurrent(&a)) return;
  connectionLine(kMsgRadioBack);
  if (page_ != nullptr) page_->showAdapterStatus(a);
}

bool PowerSaving::release(AdapterEntry& a) {
  const uint32_t waited = ports_.clock.tickCount() - a.lostTick.load();
  const bool shown = ports_.engine.isCurrent(&a);
  if (!ports_.releaseRadio || !ports_.releaseRadio(a)) {
    if (shown) connectionLine(kMsgReleaseFailed);
    a.lostTick = ports_.clock.tickCount();
    trace(a, "radio release failed; five minutes count anew");
    return false;
  }
  a.powerSaving = 1;
  // Must come before the profile name is cleared below, since the line quotes it.
  trace(a, "radio released after " + std::to_string(waited) + " ms, " + std::to_string(a.applyRepeat.load()) +
               " attempts, profile \"" + a.profileName.get() + "\" dropped");
  if (shown) {
    connectionLine(kMsgPowersaving);
    turnOffAutoSwitch(a);
    if (page_ != nullptr) {
      page_->showAdapterStatus(a);
      page_->clearInUse();
    }
  }
  if (a.builtIn != 0 && ports_.demoteActive) ports_.demoteActive();
  a.profileName.clear();
  return true;
}

// As the list's check box turned off does: only while automatic switching is on and the
// adapter shown is the built-in wireless one.
void PowerSaving::turnOffAutoSwitch(AdapterEntry& a) {
  // When switching is manual already, the option is not saved again.
  if (ports_.options.manualSwitch.load() != 0 || a.builtIn == 0 || a.wireless == 0) return;
  ports_.options.manualSwitch = 1;
  ports_.options.saveManualSwitch();
  trace(a, "automatic switching turned off");
  if (page_ != nullptr) page_->showManualSwitching();
}

}  // namespace qrv::engine
