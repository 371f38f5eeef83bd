/*
 * Runs a callback once on the UI thread after a delay. The posted task and the Timer share a flag,
 * which is cleared by firing, by cancel, or by move-assigning another timer over this one, so the
 * callback runs at most once.
 */
#include "tw/ui/timer.h"

#include "tw/async/ui.h"

namespace tw::ui {

Timer::Timer(std::chrono::microseconds delay, std::function<void()> callback)
    : pending_(std::make_shared<bool>(true)) {
    postToUiThreadAfter(delay, [pending = pending_, callback = std::move(callback)] {
        if (!*pending)
            return;
        *pending = false;
        callback();
    });
}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        pending_ = std::move(other.pending_);
    }
    return *this;
}

void Timer::cancel() {
    if (pending_)
        *pending_ = false;
    pending_.reset();
}

} // namespace tw::ui
