/*
 * Implements both clocks. SteadyClock reports the steady_clock time elapsed since its
 * construction, in microseconds. ManualClock moves its atomic counter forward only, retrying the
 * compare-exchange until it either stores a later time or finds the current time already as late.
 */
#include "tw/engine/clock.h"

namespace tw::engine {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

Clock::TimePoint SteadyClock::now() const {
    return TimePoint(std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_));
}

void ManualClock::setNow(TimePoint t) {
    int64_t wanted = t.time_since_epoch().count();
    int64_t current = now_.load();
    while (wanted > current && !now_.compare_exchange_weak(current, wanted)) {
    }
}

} // namespace tw::engine
