/*
 * Backs the toolkit's time and sleep interfaces with the standard steady clock and thread sleeps,
 * and derives application time from the source handed to start. Before start, appTime gives 0 and
 * pause does nothing.
 */
#include "app_clock.h"

#include <chrono>
#include <thread>

namespace tunnelux {

double RealTimeSource::nowSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealSleeper::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RealSleeper::sleepUs(long microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

void AppClock::start(TimeSource& source) {
    source_ = &source;
    startedAt_ = source.nowSeconds();
    pausedTotal_ = 0;
    pauseDepth_ = 0;
}

double AppClock::appTime() const {
    if (!source_) return 0;
    // While paused, the moment of the first pause stands in for now. Started at 10, paused at 15,
    // resumed at 18: a reading at 20 gives 20 - 10 - 3 = 7.
    double now = pauseDepth_ > 0 ? pausedAt_ : source_->nowSeconds();
    return now - startedAt_ - pausedTotal_;
}

void AppClock::pause(bool pausing) {
    if (!source_) return;
    if (pausing) {
        if (pauseDepth_++ == 0) pausedAt_ = source_->nowSeconds();
    } else if (pauseDepth_ > 0) {
        if (--pauseDepth_ == 0) pausedTotal_ += source_->nowSeconds() - pausedAt_;
    }
}

}  // namespace tunnelux
