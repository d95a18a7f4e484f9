#include "frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace tunnelux {

double refreshRateOfMode(uint64_t dotClockHz, unsigned hTotal, unsigned vTotal, bool interlaced, bool doubleScan) {
    if (dotClockHz == 0 || hTotal == 0 || vTotal == 0) return 0;
    double rate = static_cast<double>(dotClockHz) / (static_cast<double>(hTotal) * vTotal);
    if (interlaced) rate *= 2;
    if (doubleScan) rate /= 2;
    return rate;
}

FramePacer::FramePacer(TimeSource& time, Sleeper& sleeper, double refreshHz)
    : time_(time),
      sleeper_(sleeper),
      period_(1.0 / (refreshHz >= 1 && refreshHz <= 1000 ? refreshHz : kDefaultRefreshHz)),
      start_(time.nowSeconds()) {}

void FramePacer::waitForRefresh() {
    double now = time_.nowSeconds();
    // The first refresh not already past (a present exactly on a refresh is on time),
    // and never the one the previous frame went out at.
    auto refresh = static_cast<int64_t>(std::ceil((now - start_) / period_ - 1e-6));
    refresh = std::max(refresh, lastRefresh_ + 1);
    double wait = std::min(start_ + static_cast<double>(refresh) * period_ - now, period_);
    long us = std::lround(wait * 1e6);
    if (us > 0) sleeper_.sleepUs(us);
    lastRefresh_ = refresh;
}

}  // namespace tunnelux
