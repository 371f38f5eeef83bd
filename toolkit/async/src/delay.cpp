#include "tw/async/delay.h"

#include "tw/async/completer.h"
#include "tw/async/ui.h"

namespace tw {

Future<void> delay(std::chrono::microseconds duration) {
    Completer<void> completer;
    Future<void> elapsed = completer.future();
    // Should the engine refuse the timer, the dropped completer fails the future (broken promise).
    postToUiThreadAfter(duration, [completer = std::move(completer)]() mutable { completer.complete(); });
    return elapsed;
}

} // namespace tw
