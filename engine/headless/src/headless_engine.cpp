/*
 * Wraps an engine::Engine on a shared ManualClock so a test drives tasks and time from its own
 * thread. The engine's wake callback sets wakeSeen_ under wakeMutex_ and notifies woken_, which
 * runUntil waits on between drains of the task runner. advanceClock steps the clock to each due
 * delayed task in turn before settling at the target time. Native handlers and reply recorders are
 * copied onto the heap and handed to the native messenger together with a deleter for them, and
 * NativeReply wraps one reply handle that is either sent or released.
 */
#include "tw/headless/headless_engine.h"

#include "tw/async/ui.h"

namespace tw::headless {

// The handle already held is released before the other's is taken, which has the same effect as
// destroying this reply unanswered.
NativeReply& NativeReply::operator=(NativeReply&& other) noexcept {
    if (this != &other) {
        if (handle_)
            TwReplyRelease(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

NativeReply::~NativeReply() {
    if (handle_)
        TwReplyRelease(handle_);
}

// The handle is cleared before sending, so a second reply() finds null and returns
// TW_STATUS_INVALID_ARGUMENT, and the destructor never releases a handle already passed to
// TwReplySend.
TwStatus NativeReply::reply(std::string_view message) {
    if (!handle_)
        return TW_STATUS_INVALID_ARGUMENT;
    return TwReplySend(std::exchange(handle_, nullptr), message.data(), message.size());
}

// clock_ is built in the initializer so the engine receives the same shared clock; the view comes
// after the engine because its constructor fills the engine's table and sets its embedding data.
HeadlessEngine::HeadlessEngine() : clock_(std::make_shared<engine::ManualClock>()) {
    engine_ = std::make_unique<engine::Engine>(engine::Engine::Options{clock_, [this] {
                                                                           wake();
                                                                       }});
    view_ = std::make_unique<HeadlessView>(*engine_);
}

// The toolkit runs in this process: a binding to this engine's table must not outlive it. Then the
// queue goes before the view: queued view callbacks point at it.
HeadlessEngine::~HeadlessEngine() {
    if (ui::api() == api())
        ui::unbind();
    engine_->taskRunner().shutDown();
}

void HeadlessEngine::wake() {
    // Runs under the task queue's lock: only signal.
    std::lock_guard lock(wakeMutex_);
    // The flag records a wake even when nobody waits yet, so runUntil does not miss a post that
    // lands between its drain and its wait.
    wakeSeen_ = true;
    woken_.notify_all();
}

TwStatus HeadlessEngine::runApp(TwAppMainFn entry, std::vector<std::string> arguments) {
    TwStatus status = engine_->runApp(entry, std::move(arguments));
    runUntilIdle();
    return status;
}

std::size_t HeadlessEngine::runUntilIdle() {
    return engine_->taskRunner().runUntilIdle();
}

// Example: at now 0 with `by` 100 ms and delayed tasks due at 30 and 70 ms, the clock is set to 30
// and drained, then 70 and drained, then 100 and drained. A task posted at 30 ms with a delay due
// before 100 ms is found by the next nextDueTime query.
void HeadlessEngine::advanceClock(Duration by) {
    const engine::Clock::TimePoint target = clock_->now() + by;
    // Tasks already due run first, at the old time.
    runUntilIdle();
    for (;;) {
        std::optional<engine::Clock::TimePoint> next = engine_->taskRunner().nextDueTime();
        if (!next || *next > target)
            break;
        clock_->setNow(*next);
        runUntilIdle();
    }
    clock_->setNow(target);
    runUntilIdle();
}

bool HeadlessEngine::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            // Cleared before draining, so a wake during or after the drain ends the wait below at
            // once.
            std::lock_guard lock(wakeMutex_);
            wakeSeen_ = false;
        }
        runUntilIdle();
        if (done())
            return true;
        std::unique_lock lock(wakeMutex_);
        // The predicate rejects spurious wake-ups; on timeout done() is asked once more, so a
        // condition met at the last moment still returns true.
        if (!woken_.wait_until(lock, deadline, [this] { return wakeSeen_; }))
            return done();
    }
}

namespace {

// userData is the heap NativeHandler made by setNativeHandler; the message bytes are copied into a
// std::string and the handle wrapped in NativeReply, so it is released if the handler drops it
// unanswered.
void callNativeHandler(void* userData, const char* message, size_t size, TwReplyHandle* reply) {
    auto& handler = *static_cast<HeadlessEngine::NativeHandler*>(userData);
    handler(std::string(message, size), NativeReply(reply));
}

void deleteNativeHandler(void* userData) {
    delete static_cast<HeadlessEngine::NativeHandler*>(userData);
}

void callReplyRecorder(void* userData, const char* reply, size_t size) {
    (*static_cast<std::function<void(std::string)>*>(userData))(std::string(reply, size));
}

void deleteReplyRecorder(void* userData) {
    delete static_cast<std::function<void(std::string)>*>(userData);
}

} // namespace

// The handler is moved onto the heap and paired with deleteNativeHandler, the matching delete for
// that pointer.
void HeadlessEngine::setNativeHandler(std::string_view channel, NativeHandler handler) {
    TwMessengerSetHandler(nativeMessenger(), channel.data(), channel.size(), &callNativeHandler,
                          new NativeHandler(std::move(handler)), &deleteNativeHandler);
}

void HeadlessEngine::removeNativeHandler(std::string_view channel) {
    // Null callback, data and deleter for the channel.
    TwMessengerSetHandler(nativeMessenger(), channel.data(), channel.size(), nullptr, nullptr, nullptr);
}

TwStatus HeadlessEngine::sendToApp(std::string_view channel, std::string_view message) {
    return TwMessengerSend(nativeMessenger(), channel.data(), channel.size(), message.data(), message.size(),
                           nullptr, nullptr, nullptr);
}

TwStatus HeadlessEngine::sendToApp(std::string_view channel, std::string_view message,
                                   std::function<void(std::string)> onReply) {
    // The recorder is heap-allocated and paired with deleteReplyRecorder; callReplyRecorder copies
    // the reply bytes into a std::string before calling it.
    return TwMessengerSend(nativeMessenger(), channel.data(), channel.size(), message.data(), message.size(),
                           &callReplyRecorder, new std::function<void(std::string)>(std::move(onReply)),
                           &deleteReplyRecorder);
}

} // namespace tw::headless
