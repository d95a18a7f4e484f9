#pragma once
// PowerSaving: in exclusive mode, takes a wireless adapter that has stayed off any
// network too long off the air, and gives a released radio back once power saving is
// turned off. Also the retry schedule of automatic switching, which is faster while
// power saving is on: the monitor reads its waits here.
//
// `check` runs each time an unconnected adapter's switch timer runs out. With power
// saving on, the first expiry with `lostTick` 0 starts the five-minute period; an expiry
// more than kReleaseDelayMs after `lostTick`, or with `applyRepeat` at kAttemptLimit or
// more, releases the radio (WirelessControl::releaseRadio). A release that succeeds
// marks `powerSaving`, forgets the adapter's profile (and the active marker of the
// built-in one) and, when the adapter is the one shown, turns automatic switching into
// manual switching; a failed release starts a new period. With power saving off, a
// marked adapter gets its radio back (WirelessControl::restartRadio).
//
// Power saving is on when the `SuspendNIC` option is 1; any other value is off, for the
// release and for the schedule alike.
//
// Threads: `check` on the user-interface thread; the schedule functions anywhere.

#include "common/program_options.h"
#include "engine/engine_state.h"
#include "platform/clock.h"
#include "platform/trace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qrv::engine {

/// How long an adapter may stay without a network before its radio is released.
inline constexpr uint32_t kReleaseDelayMs = 300000;
/// Failed automatic attempts (`applyRepeat`) that release the radio at once.
inline constexpr uint32_t kAttemptLimit = 20;

/// The switch timer's waits by retry index, with power saving on and off.
inline constexpr std::array<uint32_t, 10> kRetryWaitsSaving = {2000,  2000,  3000,  5000,  10000,
                                                               15000, 20000, 25000, 30000, 45000};
inline constexpr std::array<uint32_t, 10> kRetryWaitsNormal = {2000,  3000,  5000,   5000,   10000,
                                                               20000, 45000, 80000, 110000, 150000};

/// Whether `suspendNic` (the option's value) turns power saving on.
constexpr bool powerSavingOn(uint32_t suspendNic) { return suspendNic == 1; }

/// The retry index of `applyRepeat`: itself up to 9; above, cycling 6 to 9 with power
/// saving on and 4 to 9 with it off.
constexpr uint32_t retryIndex(uint32_t applyRepeat, bool saving) {
  if (applyRepeat <= 9) return applyRepeat;
  return saving ? applyRepeat % 4 + 6 : applyRepeat % 6 + 4;
}

/// How long the switch timer waits after `applyRepeat` failed attempts.
constexpr uint32_t retryWaitMs(uint32_t applyRepeat, bool saving) {
  const uint32_t index = retryIndex(applyRepeat, saving);
  return saving ? kRetryWaitsSaving[index] : kRetryWaitsNormal[index];
}

/// The main page and list as a release changes them. The page implements it; the calls
/// come only for the adapter shown.
class PowerSavingPage {
 public:
  virtual ~PowerSavingPage() = default;
  /// The connection status line ("(Disconnected)", "(Powersaving)").
  virtual void showConnectionLine(std::string_view text) = 0;
  /// The adapter's status shown again (link icon, lines).
  virtual void showAdapterStatus(AdapterEntry& a) = 0;
  /// The list's automatic-switching check box is off now.
  virtual void showManualSwitching() = 0;
  /// No list row is in use.
  virtual void clearInUse() = 0;
};

class PowerSaving {
 public:
  /// What power saving uses; everything referenced must outlive it.
  struct Ports {
    EngineState& engine;
    common::ProgramOptions& options;
    platform::Clock& clock;
    platform::Trace& trace;
    /// WirelessControl::releaseRadio; null fails.
    std::function<bool(AdapterEntry&)> releaseRadio;
    /// WirelessControl::restartRadio (clears `powerSaving` and `lostTick`).
    std::function<void(AdapterEntry&)> restartRadio;
    /// ProfileMarkers::demoteActive.
    std::function<void()> demoteActive;
  };

  explicit PowerSaving(Ports ports) : ports_(std::move(ports)) {}

  /// Attaches the main page (null detaches). User-interface thread.
  void attachPage(PowerSavingPage* page) { page_ = page; }

  /// At a switch timer expiry of unconnected adapter `a`: true when the radio has just
  /// been released (the caller then does nothing more for this timer).
  bool check(AdapterEntry& a);

 private:
  void giveBack(AdapterEntry& a);
  bool release(AdapterEntry& a);
  void turnOffAutoSwitch(AdapterEntry& a);
  void connectionLine(int message);
  void trace(const AdapterEntry& a, const std::string& what);

  Ports ports_;
  PowerSavingPage* page_ = nullptr;
};

}  // namespace qrv::engine
