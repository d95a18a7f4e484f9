// The toolkit's numbered timers on application time.
#pragma once

#include <array>
#include <vector>

namespace tunnelux {

/// Timers 1 to 63. A timer is due when application time reaches its due time; each
/// due timer is reported once per `collectDue` call (once per frame), however late the
/// frame is. A repeating timer is then re-armed at the current time plus its period;
/// a one-shot timer is removed.
class TimerSet {
public:
    static constexpr int kMaxTimer = 63;

    /// Arms timer `number` to fire first at `now + period`. False for a number outside
    /// 1..63 or a period that is not positive.
    bool set(int number, double period, bool repeating, double now);
    void kill(int number);
    void clear();
    bool armed(int number) const;

    /// The numbers of the timers due at `now`, in ascending order.
    std::vector<int> collectDue(double now);

private:
    struct Slot {
        bool armed = false;
        bool repeating = false;
        double period = 0;
        double due = 0;
    };
    std::array<Slot, kMaxTimer + 1> slots_{};
};

}  // namespace tunnelux
