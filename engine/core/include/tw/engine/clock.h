#pragma once

#include <atomic>
#include <chrono>

namespace tw::engine {

// The engine's time base: monotonic microseconds since an arbitrary start. Injected so that tests
// move time themselves.
class Clock {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::time_point<Clock, Duration>;

    virtual ~Clock() = default;
    // Any thread.
    virtual TimePoint now() const = 0;
};

// Real time, for the Win32 embedding.
class SteadyClock final : public Clock {
public:
    SteadyClock();
    TimePoint now() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told. The headless embedding advances it (and runs what falls due).
class ManualClock final : public Clock {
public:
    TimePoint now() const override { return TimePoint(Duration(now_.load())); }
    // Moves to `t`; moving backwards is ignored, so time stays monotonic.
    void setNow(TimePoint t);

private:
    std::atomic<int64_t> now_{0};
};

} // namespace tw::engine
