/*
 * Keeps each timer in the slot of its own number and judges it by the times callers pass in, so
 * set and collectDue must use the same clock.
 */
#include "timer_set.h"

#include <cstddef>

namespace tunnelux {

bool TimerSet::set(int number, double period, bool repeating, double now) {
    // The negated test also turns away a NaN period.
    if (number < 1 || number > kMaxTimer || !(period > 0)) return false;
    slots_[static_cast<size_t>(number)] = {true, repeating, period, now + period};
    return true;
}

void TimerSet::kill(int number) {
    if (number >= 1 && number <= kMaxTimer) slots_[static_cast<size_t>(number)] = {};
}

void TimerSet::clear() { slots_ = {}; }

bool TimerSet::armed(int number) const {
    return number >= 1 && number <= kMaxTimer && slots_[static_cast<size_t>(number)].armed;
}

std::vector<int> TimerSet::collectDue(double now) {
    std::vector<int> due;
    for (int n = 1; n <= kMaxTimer; ++n) {
        Slot& s = slots_[static_cast<size_t>(n)];
        if (!s.armed || now < s.due) continue;
        due.push_back(n);
        // A 0.01 timer due at 1.00 but collected at 1.05 is next due at 1.06; the missed periods
        // are dropped.
        if (s.repeating) s.due = now + s.period;
        else s = {};
    }
    return due;
}

}  // namespace tunnelux
