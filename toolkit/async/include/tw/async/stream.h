#pragma once

#include "tw/async/completer.h"
#include "tw/async/future.h"
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// tw::Stream<T>: a sequence of events (values and errors) that ends with done, with exactly one
// subscription. Fed by a StreamController<T>.
//
// - Each event is delivered to the subscription's handlers as a new task on the UI thread, in the
//   order added. Events added before anyone listens wait in the stream.
// - An error event does not end the stream. An error with no error handler goes to the report of
//   uncaught errors.
// - A cancelled subscription delivers nothing more, not even events already queued. Destroying a
//   subscription cancels it.
// - Everything runs on the UI thread.
namespace tw {

template <class T>
class Stream;
template <class T>
class StreamController;
class StreamSubscription;

namespace detail {

class StreamStateBase : public std::enable_shared_from_this<StreamStateBase> {
public:
    StreamStateBase() = default;
    StreamStateBase(const StreamStateBase&) = delete;
    StreamStateBase& operator=(const StreamStateBase&) = delete;
    virtual ~StreamStateBase() = default;

    bool isActive() const noexcept { return listened_ && !cancelled_ && !done_; }
    bool isClosed() const noexcept { return closed_; }

    void setOnListen(std::function<void()> onListen) { onListen_ = std::move(onListen); }
    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }

    // Stops deliveries at once and calls the controller's cancel callback; completes when that
    // callback has run (with its exception, if it threw).
    Future<void> cancel() {
        Completer<void> completer;
        Future<void> cancelled = completer.future();
        if (!isActive()) {
            completer.complete();
            return cancelled;
        }
        cancelled_ = true;
        dropQueued();
        std::function<void()> onCancel = std::exchange(onCancel_, {});
        onListen_ = {};
        releaseHandlersIfIdle();
        try {
            if (onCancel)
                onCancel();
            completer.complete();
        } catch (...) {
            completer.completeError(std::current_exception());
        }
        return cancelled;
    }

    // The stream was dropped without being listened to: nobody can listen any more, so what the
    // source keeps adding is dropped, and the callbacks (which may hold the source) go.
    void abandon() {
        if (listened_)
            return;
        cancelled_ = true;
        dropQueued();
        onListen_ = {};
        onCancel_ = {};
    }

protected:
    void startListening() {
        if (listened_)
            throw std::logic_error("Stream: it has already been listened to");
        listened_ = true;
        flushQueued();
        if (std::function<void()> onListen = std::exchange(onListen_, {}))
            onListen();
    }

    // After done or cancel, handlers and callbacks may hold what keeps others alive; let them go,
    // but never while one of them is running.
    void releaseHandlersIfIdle() {
        if (delivering_ == 0 && (cancelled_ || done_)) {
            releaseHandlers();
            onListen_ = {};
            onCancel_ = {};
        }
    }

    virtual void flushQueued() = 0;
    virtual void dropQueued() = 0;
    virtual void releaseHandlers() = 0;

    bool listened_ = false;
    bool cancelled_ = false;
    bool done_ = false;
    bool closed_ = false;
    int delivering_ = 0;

private:
    std::function<void()> onListen_;
    std::function<void()> onCancel_;
};

template <class T>
class StreamState final : public StreamStateBase {
public:
    using DataHandler = std::function<void(T)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using DoneHandler = std::function<void()>;

    void add(T value) { push(Event{std::move(value), nullptr, false}); }
    void addError(std::exception_ptr error) { push(Event{std::nullopt, std::move(error), false}); }
    void close() {
        if (closed_)
            return;
        push(Event{std::nullopt, nullptr, true});
        closed_ = true;
    }

    void listen(DataHandler onData, ErrorHandler onError, DoneHandler onDone) {
        if (listened_)
            throw std::logic_error("Stream: it has already been listened to");
        onData_ = std::move(onData);
        onError_ = std::move(onError);
        onDone_ = std::move(onDone);
        startListening();
    }

private:
    struct Event {
        std::optional<T> value;
        std::exception_ptr error;
        bool done;
    };

    void push(Event event) {
        if (closed_)
            throw std::logic_error("Stream: events cannot be added after close()");
        if (cancelled_)
            return;
        if (!listened_)
            waiting_.push_back(std::move(event));
        else
            schedule(std::move(event));
    }

    void schedule(Event event) {
        auto self = std::static_pointer_cast<StreamState>(shared_from_this());
        postToUiThread([self, event = std::move(event)]() mutable { self->deliver(std::move(event)); });
    }

    void deliver(Event event) {
        if (cancelled_ || done_)
            return;
        struct Guard {
            StreamState& state;
            explicit Guard(StreamState& s) : state(s) { ++state.delivering_; }
            ~Guard() {
                --state.delivering_;
                state.releaseHandlersIfIdle();
            }
        } guard(*this);
        if (event.done) {
            done_ = true;
            if (onDone_)
                onDone_();
        } else if (event.error) {
            if (onError_)
                onError_(event.error);
            else
                reportUncaughtError(event.error);
        } else if (onData_) {
            onData_(std::move(*event.value));
        }
    }

    void flushQueued() override {
        std::deque<Event> waiting = std::move(waiting_);
        waiting_.clear();
        for (Event& event : waiting)
            schedule(std::move(event));
    }
    void dropQueued() override { waiting_.clear(); }
    void releaseHandlers() override {
        onData_ = {};
        onError_ = {};
        onDone_ = {};
    }

    std::deque<Event> waiting_;
    DataHandler onData_;
    ErrorHandler onError_;
    DoneHandler onDone_;
};

} // namespace detail

// The one subscription of a stream. Move-only; destroying it cancels it.
class [[nodiscard]] StreamSubscription {
public:
    StreamSubscription() = default;
    StreamSubscription(StreamSubscription&& other) noexcept = default;
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancelSilently();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~StreamSubscription() { cancelSilently(); }

    // Delivers nothing more from now on, and tells the stream's source. The Future completes once
    // the source has been told; the caller may drop it.
    Future<void> cancel() {
        if (!state_) {
            Completer<void> done;
            Future<void> f = done.future();
            done.complete();
            return f;
        }
        auto state = std::move(state_);
        return state->cancel();
    }

    // Listening, not cancelled, not done.
    bool isActive() const noexcept { return state_ && state_->isActive(); }

private:
    template <class T>
    friend class Stream;
    explicit StreamSubscription(std::shared_ptr<detail::StreamStateBase> state) : state_(std::move(state)) {}

    void cancelSilently() noexcept {
        if (state_ && state_->isActive()) {
            try {
                unawaited(cancel());
            } catch (...) {
                reportUncaughtError(std::current_exception());
            }
        }
        state_.reset();
    }

    std::shared_ptr<detail::StreamStateBase> state_;
};

template <class T>
class [[nodiscard]] Stream {
public:
    Stream(Stream&&) noexcept = default;
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { abandon(); }

    // Subscribes; the stream's source starts now (its listen callback runs within this call). Only
    // once per stream: a second listen throws std::logic_error.
    StreamSubscription listen(std::function<void(T)> onData,
                              std::function<void(std::exception_ptr)> onError = {},
                              std::function<void()> onDone = {}) {
        if (!state_)
            throw std::logic_error("Stream: it has already been listened to");
        auto state = std::move(state_);
        state->listen(std::move(onData), std::move(onError), std::move(onDone));
        return StreamSubscription(std::move(state));
    }

    // A stream of `convert(value)` for each value. An exception out of `convert` becomes an error
    // event in place of that value; errors and done pass through. Listening to the result listens
    // to this stream; cancelling it cancels this one.
    template <class F, class U = std::invoke_result_t<F&, T>>
    Stream<U> map(F convert) && {
        if (!state_)
            throw std::logic_error("Stream: it has already been listened to");
        auto source = std::make_shared<Stream<T>>(std::move(*this));
        auto out = std::make_shared<detail::StreamState<U>>();
        auto link = std::make_shared<StreamSubscription>();
        std::weak_ptr<detail::StreamState<U>> weakOut = out;
        out->setOnListen([source, weakOut, link, convert = std::move(convert)]() mutable {
            *link = std::move(*source).listen(
                [weakOut, convert = std::move(convert)](T value) mutable {
                    if (auto o = weakOut.lock()) {
                        try {
                            o->add(convert(std::move(value)));
                        } catch (...) {
                            o->addError(std::current_exception());
                        }
                    }
                },
                [weakOut](std::exception_ptr error) {
                    if (auto o = weakOut.lock())
                        o->addError(std::move(error));
                },
                [weakOut] {
                    if (auto o = weakOut.lock())
                        o->close();
                });
        });
        out->setOnCancel([link] { unawaited(link->cancel()); });
        return Stream<U>(std::move(out));
    }

private:
    template <class>
    friend class Stream;
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamState<T>> state) : state_(std::move(state)) {}

    void abandon() noexcept {
        if (state_)
            state_->abandon();
        state_.reset();
    }

    std::shared_ptr<detail::StreamState<T>> state_;
};

// The source of one Stream. add(), addError() and close() queue events; they are delivered as
// tasks once the stream is listened to. After the subscription is cancelled they are ignored;
// adding after close() throws std::logic_error. UI thread only.
template <class T>
class StreamController {
public:
    // `onListen` runs when the stream gets its subscription, `onCancel` when that is cancelled
    // (not when the stream ends by itself).
    explicit StreamController(std::function<void()> onListen = {}, std::function<void()> onCancel = {})
        : state_(std::make_shared<detail::StreamState<T>>()) {
        state_->setOnListen(std::move(onListen));
        state_->setOnCancel(std::move(onCancel));
    }
    StreamController(StreamController&&) noexcept = default;
    StreamController& operator=(StreamController&&) noexcept = default;
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    // The controlled stream; it can be taken once.
    Stream<T> stream() {
        if (streamTaken_)
            throw std::logic_error("StreamController: the stream was already taken");
        streamTaken_ = true;
        return Stream<T>(state_);
    }

    void add(T value) { state_->add(std::move(value)); }
    void addError(std::exception_ptr error) { state_->addError(std::move(error)); }
    template <class E>
    void addError(E error) {
        addError(std::make_exception_ptr(std::move(error)));
    }
    void close() { state_->close(); }

    // A subscription exists and is neither cancelled nor done.
    bool hasListener() const noexcept { return state_->isActive(); }
    bool isClosed() const noexcept { return state_->isClosed(); }

private:
    std::shared_ptr<detail::StreamState<T>> state_;
    bool streamTaken_ = false;
};

} // namespace tw
