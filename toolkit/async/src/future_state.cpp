/*
 * Keeps the state shared by a completer and its future. Finishing it never resumes the waiting
 * coroutine inline: the resume is posted as a new UI task. An error that no holder of the future
 * observes goes to the uncaught-error report, whether the future was dropped before or after the
 * failure, and observed_ limits that report to at most once.
 */
#include "tw/async/future.h"
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"

#include <cstdio>

namespace tw {

BrokenPromise::BrokenPromise()
    : std::logic_error("Broken promise: the completer was destroyed before it completed its future") {}

namespace detail {

namespace {

void resumeLater(std::coroutine_handle<> continuation) noexcept {
    bool posted = false;
    try {
        // Building the task allocates and can throw; noexcept here turns any failure into not
        // posted.
        posted = postToUiThread([continuation] { continuation.resume(); });
    } catch (...) {
    }
    // Only while the engine ends: the waiting coroutine is left suspended.
    if (!posted)
        std::fputs("tw: a continuation could not be scheduled; the engine is gone\n", stderr);
}

} // namespace

void FutureStateBase::finish() noexcept {
    completed_ = true;
    if (continuation_)
        resumeLater(std::exchange(continuation_, {}));
    else if (error_ && !futureAlive_)
        reportUnobserved();
}

void FutureStateBase::await(std::coroutine_handle<> continuation) noexcept {
    if (completed_)
        resumeLater(continuation);
    else
        continuation_ = continuation;
}

void FutureStateBase::futureDropped() noexcept {
    futureAlive_ = false;
    // Covers the order where the error came first, while the future was still held.
    if (completed_ && error_)
        reportUnobserved();
}

void FutureStateBase::observe() {
    observed_ = true;
    if (error_)
        std::rethrow_exception(error_);
}

void FutureStateBase::reportUnobserved() noexcept {
    if (observed_)
        return;
    observed_ = true;
    try {
        reportUncaughtError(error_);
    } catch (...) {
    }
}

} // namespace detail
} // namespace tw
