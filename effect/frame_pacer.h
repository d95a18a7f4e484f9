// Presenting at the display's pace: at most one frame per refresh, as a device whose
// present waits for the vertical retrace. Without it the loop draws as fast as the
// processor lets it and takes a whole core for frames nobody can see.
#pragma once

#include <cstdint>

#include "app_clock.h"

namespace tunnelux {

/// The refresh rate assumed where the display does not tell its own.
inline constexpr double kDefaultRefreshHz = 60.0;

/// The refresh rate of a display mode from its timings: pixel clock over the pixels of
/// a whole frame (blanking included), doubled for an interlaced mode (two fields per
/// frame) and halved for a double-scanned one. 0 when the timings are unknown (a
/// virtual server reports a pixel clock of 0).
double refreshRateOfMode(uint64_t dotClockHz, unsigned hTotal, unsigned vTotal, bool interlaced, bool doubleScan);

/// Paces the presents of one frame loop. Refreshes fall at start + k × period on
/// `time` (the loop's time source), the first one when the pacer is made. A frame is
/// presented at the first refresh that is later than the previous present's and not
/// already past: a frame ready early waits for the next refresh, a frame that missed
/// one waits for the one after it, so at most one frame goes out per refresh and none
/// waits longer than one period. The waits are sleeps on `sleeper` to the microsecond.
/// Frame thread only; `time` and `sleeper` must outlive the pacer.
class FramePacer {
public:
    /// `refreshHz` below 1 or above 1000 (nonsense from a display) means 60.
    FramePacer(TimeSource& time, Sleeper& sleeper, double refreshHz);

    /// Sleeps until the refresh the frame about to be presented belongs to.
    void waitForRefresh();

    double periodSeconds() const { return period_; }
    /// Number of the refresh the last present went out at (0 before the first).
    int64_t lastRefresh() const { return lastRefresh_; }

private:
    TimeSource& time_;
    Sleeper& sleeper_;
    double period_;
    double start_;
    int64_t lastRefresh_ = 0;
};

}  // namespace tunnelux
