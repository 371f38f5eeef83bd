#pragma once

#include "tw/async/future.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tw {

// Completes a Future from code that is not a coroutine: a channel reply, a timer, a callback.
// Completing schedules the awaiting coroutine as a new task. Destroying a Completer that has not
// completed fails its Future with BrokenPromise, so no Future waits forever. UI thread only; a
// worker thread posts to the UI thread first (tw::postToUiThread).
template <class T = void>
class Completer {
public:
    Completer() : state_(std::make_shared<detail::FutureState<T>>()) {}
    Completer(Completer&& other) noexcept = default;
    Completer& operator=(Completer&& other) noexcept {
        if (this != &other) {
            breakPromise();
            state_ = std::move(other.state_);
            futureTaken_ = other.futureTaken_;
        }
        return *this;
    }
    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;
    ~Completer() { breakPromise(); }

    // The Future this completer completes; it can be taken once.
    Future<T> future() {
        if (!state_ || futureTaken_)
            throw std::logic_error("Completer::future: the future was already taken");
        futureTaken_ = true;
        return Future<T>(state_);
    }

    template <class U = T>
    requires(!std::is_void_v<T> && std::is_constructible_v<T, U&&>) void complete(U&& value) {
        checkOpen();
        state_->setValue(std::forward<U>(value));
        state_->finish();
    }

    void complete() requires std::is_void_v<T> {
        checkOpen();
        state_->finish();
    }

    void completeError(std::exception_ptr error) {
        checkOpen();
        state_->fail(std::move(error));
        state_->finish();
    }

    template <class E>
    void completeError(E error) {
        completeError(std::make_exception_ptr(std::move(error)));
    }

    bool isCompleted() const noexcept { return state_ && state_->isCompleted(); }

private:
    void checkOpen() const {
        if (!state_ || state_->isCompleted())
            throw std::logic_error("Completer: the future is already complete");
    }
    void breakPromise() noexcept {
        if (state_ && !state_->isCompleted()) {
            state_->fail(std::make_exception_ptr(BrokenPromise()));
            state_->finish();
        }
        state_.reset();
    }

    std::shared_ptr<detail::FutureState<T>> state_;
    bool futureTaken_ = false;
};

} // namespace tw
