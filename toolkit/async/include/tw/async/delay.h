#pragma once

#include "tw/async/future.h"

#include <chrono>

namespace tw {

// Completes after `duration` of the engine's clock, as a new task on the UI thread.
Future<void> delay(std::chrono::microseconds duration);

template <class Rep, class Period>
Future<void> delay(std::chrono::duration<Rep, Period> duration) {
    return delay(std::chrono::duration_cast<std::chrono::microseconds>(duration));
}

} // namespace tw
