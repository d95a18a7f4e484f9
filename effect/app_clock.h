// Time for the toolkit: where "now" comes from, how the toolkit sleeps, and the
// application time that stops while the application is paused.
#pragma once

namespace tunnelux {

/// A source of monotonic time in seconds. Implementations must be callable from the
/// thread that runs the frames.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual double nowSeconds() = 0;
};

/// Sleeps of the frame loop and the scene, so tests can count them instead of waiting.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMs(int milliseconds) = 0;
    /// A finer sleep, for waits that end at a given moment (the display's refresh).
    /// By default the nearest whole number of milliseconds.
    virtual void sleepUs(long microseconds) {
        int ms = static_cast<int>((microseconds + 500) / 1000);
        if (ms > 0) sleepMs(ms);
    }
};

/// The steady clock of the machine.
class RealTimeSource final : public TimeSource {
public:
    double nowSeconds() override;
};

/// Really sleeps.
class RealSleeper final : public Sleeper {
public:
    void sleepMs(int milliseconds) override;
    void sleepUs(long microseconds) override;
};

/// Time set by hand (tools, tests, benchmarks).
class ManualTimeSource final : public TimeSource {
public:
    double nowSeconds() override { return now_; }
    void set(double seconds) { now_ = seconds; }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0;
};

/// Does not sleep; counts what it was asked for.
class CountingSleeper final : public Sleeper {
public:
    void sleepMs(int milliseconds) override {
        ++calls;
        totalMs += milliseconds;
    }
    int calls = 0;
    long totalMs = 0;
};

/// Application time: seconds since `start`, not counting the time spent paused.
/// Pauses nest; the first pause stops the time and the last resume restarts it.
/// Not thread-safe: the frame thread owns it.
class AppClock {
public:
    /// Starts counting from `source`'s current time; the source must outlive the clock.
    void start(TimeSource& source);
    double appTime() const;
    void pause(bool pausing);
    bool paused() const { return pauseDepth_ > 0; }

private:
    TimeSource* source_ = nullptr;
    double startedAt_ = 0;
    double pausedAt_ = 0;
    double pausedTotal_ = 0;
    int pauseDepth_ = 0;
};

}  // namespace tunnelux
