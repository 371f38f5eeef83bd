/*
 * Drives value animations from the binding's frame callbacks. Ticker registers one callback per
 * frame, registers the next before reporting, and reports time elapsed since its first frame.
 * AnimationController owns a Ticker and turns that elapsed time into a value between 0 and 1. It
 * notifies listeners on every change and calls onStatus only when the status actually changes.
 * forward, reverse and repeat all go through animateTo, which stops the ticker, records the start
 * value and target, and starts it again.
 */
#include "tw/ui/animation.h"

#include "tw/ui/binding.h"

#include <algorithm>
#include <cmath>

namespace tw::ui {

void Ticker::start() {
    if (active_)
        return;
    active_ = true;
    // Cleared so that a restarted ticker measures from its new start rather than its old one.
    startTime_.reset();
    WidgetsBinding& binding = WidgetsBinding::ensureInitialized();
    // A ticker started while a frame is built counts from that frame, as the frame shows its
    // first value.
    if (binding.framesDrawn() > 0 && binding.inFrame())
        startTime_ = binding.lastFrameTime();
    schedule();
}

void Ticker::stop() {
    if (!active_)
        return;
    active_ = false;
    // Uses instance() so that stopping never creates a binding; without one there is no callback
    // to cancel.
    if (WidgetsBinding* binding = WidgetsBinding::instance())
        binding->cancelFrameCallback(callbackId_);
    callbackId_ = 0;
}

void Ticker::schedule() {
    callbackId_ = WidgetsBinding::ensureInitialized().scheduleFrameCallback(
        [this](std::chrono::microseconds t) { tick(t); });
}

void Ticker::tick(std::chrono::microseconds frameTime) {
    callbackId_ = 0;
    if (!active_)
        return;
    if (!startTime_)
        startTime_ = frameTime;
    // The callback may stop or restart the ticker; schedule first so a stop cancels it.
    schedule();
    onTick_(frameTime - *startTime_);
}

AnimationController::AnimationController(std::chrono::microseconds duration, double value)
    : duration_(duration), value_(std::clamp(value, 0.0, 1.0)),
      ticker_([this](std::chrono::microseconds elapsed) { tick(elapsed); }) {
    // The value is clamped first; anything below 1 counts as dismissed.
    status_ = value_ >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed;
}

void AnimationController::setValue(double value) {
    ticker_.stop();
    repeating_ = false;
    value_ = std::clamp(value, 0.0, 1.0);
    // Listeners see the new value before onStatus hears the status.
    notifyListeners();
    setStatus(value_ >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed);
}

void AnimationController::forward() {
    repeating_ = false;
    animateTo(1.0);
}

void AnimationController::reverse() {
    repeating_ = false;
    animateTo(0.0);
}

void AnimationController::repeat() {
    repeating_ = true;
    value_ = 0.0;
    animateTo(1.0);
}

void AnimationController::stop() {
    ticker_.stop();
    repeating_ = false;
}

void AnimationController::animateTo(double target) {
    ticker_.stop();
    from_ = value_;
    target_ = target;
    if (value_ == target && !repeating_) {
        setStatus(target >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed);
        return;
    }
    setStatus(target >= value_ ? AnimationStatus::forward : AnimationStatus::reverse);
    ticker_.start();
}

void AnimationController::tick(std::chrono::microseconds elapsed) {
    // The duration is scaled by the distance to cover. For example, going from 0.25 to 1.0 with a
    // 400 ms duration takes 300 ms, so at 150 ms t is 0.5 and the value is 0.625. A zero distance
    // or zero duration jumps straight to t = 1.
    const double total = std::abs(target_ - from_) * static_cast<double>(duration_.count());
    const double t = total <= 0 ? 1.0 : std::min(1.0, static_cast<double>(elapsed.count()) / total);
    // Repeating ignores from_ and target_ and wraps elapsed time by the full duration: a 1000 ms
    // duration at 2300 ms gives 0.3. The floor of 1 avoids dividing by zero. This path never
    // completes or changes status.
    if (repeating_) {
        const double period = static_cast<double>(std::max<int64_t>(1, duration_.count()));
        value_ = std::fmod(static_cast<double>(elapsed.count()), period) / period;
        notifyListeners();
        return;
    }
    value_ = from_ + (target_ - from_) * t;
    if (t >= 1.0) {
        // Snapping to the target exactly leaves no rounding remainder in the final value;
        // listeners get this value before the status turns to completed or dismissed.
        value_ = target_;
        ticker_.stop();
    }
    notifyListeners();
    if (t >= 1.0)
        setStatus(target_ >= 1.0 ? AnimationStatus::completed : AnimationStatus::dismissed);
}

void AnimationController::setStatus(AnimationStatus status) {
    if (status == status_)
        return;
    status_ = status;
    if (onStatus)
        onStatus(status);
}

} // namespace tw::ui
