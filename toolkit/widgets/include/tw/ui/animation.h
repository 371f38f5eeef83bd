#pragma once

// Animation on the frame clock: a Ticker calls back once per frame while it runs (asking the
// engine for those frames, and for no others), and an AnimationController moves a value from 0 to 1
// (or back) over a duration, notifying its listeners at every frame.

#include "tw/ui/change_notifier.h"

#include <chrono>
#include <functional>
#include <optional>

namespace tw::ui {

class Ticker {
public:
    using Callback = std::function<void(std::chrono::microseconds elapsed)>;
    explicit Ticker(Callback onTick) : onTick_(std::move(onTick)) {}
    ~Ticker() { stop(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // Ticks from the next frame on. Started during a frame, it counts from that frame's time.
    void start();
    void stop();
    bool active() const { return active_; }

private:
    void schedule();
    void tick(std::chrono::microseconds frameTime);

    Callback onTick_;
    bool active_ = false;
    int callbackId_ = 0;
    std::optional<std::chrono::microseconds> startTime_;
};

enum class AnimationStatus { dismissed, forward, reverse, completed };

class AnimationController : public ChangeNotifier {
public:
    explicit AnimationController(std::chrono::microseconds duration, double value = 0.0);

    double value() const { return value_; }
    // Sets the value at once and stops a running animation.
    void setValue(double value);
    AnimationStatus status() const { return status_; }
    bool isAnimating() const { return ticker_.active(); }
    std::chrono::microseconds duration() const { return duration_; }

    // Runs linearly to 1 (forward) or 0 (reverse) from the current value, at the speed of the
    // whole duration.
    void forward();
    void reverse();
    // Runs from 0 to 1 over and over until stopped.
    void repeat();
    void stop();

    // Called when the status changes (completed, dismissed...).
    std::function<void(AnimationStatus)> onStatus;

private:
    void animateTo(double target);
    void tick(std::chrono::microseconds elapsed);
    void setStatus(AnimationStatus status);

    std::chrono::microseconds duration_;
    double value_;
    AnimationStatus status_ = AnimationStatus::dismissed;
    double from_ = 0, target_ = 0;
    bool repeating_ = false;
    Ticker ticker_;
};

} // namespace tw::ui
