/*
 * Wraps any move-only callable behind a heap-allocated Base, so queued tasks can own captures that
 * std::function would have to copy. The template constructor stores a decayed copy of the callable
 * in Impl, and a call forwards through the virtual call().
 */
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace tw::engine {

// A move-only void() callable, so tasks may own what they capture (std::function must copy).
class UniqueFunction {
public:
    UniqueFunction() = default;
    // The enable_if keeps this template from taking a UniqueFunction, so moving one uses the
    // implicit move constructor instead of wrapping it again.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UniqueFunction>>>
    UniqueFunction(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}

    explicit operator bool() const noexcept { return impl_ != nullptr; }
    // Precondition: not empty, since impl_ is dereferenced unchecked.
    void operator()() { impl_->call(); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call() = 0;
    };
    template <class F>
    struct Impl final : Base {
        explicit Impl(F&& f) : f(std::move(f)) {}
        explicit Impl(const F& f) : f(f) {}
        void call() override { f(); }
        F f;
    };
    std::unique_ptr<Base> impl_;
};

} // namespace tw::engine
