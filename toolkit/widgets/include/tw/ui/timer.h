#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tw::ui {

// A one-shot timer on the engine's clock, run as a task on the UI thread. Cancelled by cancel()
// or by its destruction, so a state that owns one never hears from it after dispose().
class Timer {
public:
    Timer() = default;
    Timer(std::chrono::microseconds delay, std::function<void()> callback);
    ~Timer() { cancel(); }
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept;

    void cancel();
    bool active() const { return pending_ && *pending_; }

private:
    std::shared_ptr<bool> pending_;
};

} // namespace tw::ui
