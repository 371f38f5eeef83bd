#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// tw::Future<T>: the result of asynchronous work, written as a C++20 coroutine.
//
//   tw::Future<int> answer() {
//       co_await tw::delay(std::chrono::seconds(1));
//       co_return 42;
//   }
//
// Semantics, which the whole app relies on:
// - A coroutine returning Future starts when it is called (eagerly) and runs until its first
//   suspension; the caller gets the Future then.
// - Awaiting a Future always suspends, and the awaiting coroutine resumes as a new task on the UI
//   thread, also when the Future is already complete. So a continuation never runs inside the call
//   that completed the Future.
// - An exception escaping the coroutine completes the Future with it; awaiting rethrows it.
// - Starting without waiting is calling and dropping the Future (see unawaited()). The coroutine
//   keeps running; should it fail, the error goes to the report of uncaught errors exactly once.
//   A Future whose error was observed (awaited or get()) is not reported.
// - Futures are move-only and awaited once. Everything runs on the UI thread.
namespace tw {

template <class T = void>
class Future;
template <class T>
class Completer;

// The error of a Future whose Completer was destroyed without completing it.
class BrokenPromise : public std::logic_error {
public:
    BrokenPromise();
};

namespace detail {

// The shared part of a Future's state: completion, the one awaiting coroutine, and whether an
// error has been seen by anyone. UI thread only.
class FutureStateBase {
public:
    FutureStateBase() = default;
    FutureStateBase(const FutureStateBase&) = delete;
    FutureStateBase& operator=(const FutureStateBase&) = delete;

    bool isCompleted() const noexcept { return completed_; }
    void fail(std::exception_ptr error) noexcept { error_ = std::move(error); }
    // Marks the state complete and schedules the awaiting coroutine, or reports an error nobody
    // can see any more.
    void finish() noexcept;
    // Schedules `continuation` as a new task once the state is complete.
    void await(std::coroutine_handle<> continuation) noexcept;
    void futureDropped() noexcept;

protected:
    // Rethrows the error, if any; either way the outcome counts as observed.
    void observe();

private:
    void reportUnobserved() noexcept;

    std::exception_ptr error_;
    std::coroutine_handle<> continuation_;
    bool completed_ = false;
    bool futureAlive_ = true;
    bool observed_ = false;
};

template <class T>
class FutureState final : public FutureStateBase {
public:
    template <class U>
    void setValue(U&& value) {
        value_.emplace(std::forward<U>(value));
    }
    T take() {
        observe();
        if (!value_)
            throw std::logic_error("Future: the value was already taken");
        T value = std::move(*value_);
        value_.reset();
        return value;
    }

private:
    std::optional<T> value_;
};

template <>
class FutureState<void> final : public FutureStateBase {
public:
    void take() { observe(); }
};

template <class T>
class FutureAwaiter {
public:
    explicit FutureAwaiter(std::shared_ptr<FutureState<T>> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> continuation) noexcept { state_->await(continuation); }
    T await_resume() { return state_->take(); }

private:
    std::shared_ptr<FutureState<T>> state_;
};

template <class T>
class FuturePromiseBase {
public:
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The frame ends with the coroutine, whether or not anyone still holds the Future.
    std::suspend_never final_suspend() noexcept {
        state_->finish();
        return {};
    }
    void unhandled_exception() noexcept { state_->fail(std::current_exception()); }

protected:
    std::shared_ptr<FutureState<T>> state_ = std::make_shared<FutureState<T>>();
};

template <class T>
class FuturePromise final : public FuturePromiseBase<T> {
public:
    Future<T> get_return_object();
    template <class U = T>
    void return_value(U&& value) {
        this->state_->setValue(std::forward<U>(value));
    }
};

template <>
class FuturePromise<void> final : public FuturePromiseBase<void> {
public:
    Future<void> get_return_object();
    void return_void() noexcept {}
};

} // namespace detail

template <class T>
class [[nodiscard]] Future {
public:
    using promise_type = detail::FuturePromise<T>;

    Future(Future&& other) noexcept = default;
    Future& operator=(Future&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Future(const Future&) = delete;
    Future& operator=(const Future&) = delete;
    ~Future() { release(); }

    // True once the Future completed, with a value or an error.
    bool isReady() const noexcept { return state_ && state_->isCompleted(); }

    // The value of a completed Future, or its error rethrown. For code outside coroutines (tests,
    // the root of a call chain); throws std::logic_error when the Future is not complete.
    T get() {
        if (!isReady())
            throw std::logic_error("Future::get: the future is not complete");
        return state_->take();
    }

    detail::FutureAwaiter<T> operator co_await() && noexcept { return detail::FutureAwaiter<T>(state_); }
    detail::FutureAwaiter<T> operator co_await() & noexcept { return detail::FutureAwaiter<T>(state_); }

private:
    friend class detail::FuturePromise<T>;
    friend class Completer<T>;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    void release() noexcept {
        if (state_) {
            state_->futureDropped();
            state_.reset();
        }
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

// Starts without waiting, and says so: drops the Future. Its failure, if any, is reported.
template <class T>
void unawaited(Future<T>&& future) {
    Future<T> dropped(std::move(future));
}

namespace detail {

template <class T>
Future<T> FuturePromise<T>::get_return_object() {
    return Future<T>(this->state_);
}

inline Future<void> FuturePromise<void>::get_return_object() {
    return Future<void>(this->state_);
}

} // namespace detail

} // namespace tw
