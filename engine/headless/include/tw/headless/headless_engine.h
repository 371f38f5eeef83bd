#pragma once

#include "tw/engine/engine.h"
#include "tw/headless/headless_view.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::headless {

// An answer to one message delivered to a native-side handler set through HeadlessEngine. Answer
// once with reply(); destroying it unanswered gives the sender the engine's "no_reply" error.
// Safe to move to, and answer from, any thread.
class NativeReply {
public:
    explicit NativeReply(TwReplyHandle* handle) : handle_(handle) {}
    NativeReply(NativeReply&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    NativeReply& operator=(NativeReply&& other) noexcept;
    ~NativeReply();

    TwStatus reply(std::string_view message);

private:
    TwReplyHandle* handle_;
};

// The engine in-process, on the calling thread, for tests and for rendering screens without a
// window. Its clock is manual: time moves only in advanceClock(). The thread that creates it is the
// UI thread.
//
// Native-side channel handlers set here are the tests' stand-ins for plug-ins and bridges; they
// speak the same channels (real plug-ins register through obtainRegistrar()). Frames, input, the
// clipboard and text go through view() (HeadlessView), which fills the table's view and text entries.
class HeadlessEngine {
public:
    using NativeHandler = std::function<void(std::string message, NativeReply reply)>;
    using Duration = engine::Clock::Duration;

    HeadlessEngine();
    ~HeadlessEngine();
    HeadlessEngine(const HeadlessEngine&) = delete;
    HeadlessEngine& operator=(const HeadlessEngine&) = delete;

    engine::Engine& engine() { return *engine_; }
    const TwEngineApi* api() { return &engine_->api(); }
    engine::ManualClock& clock() { return *clock_; }
    HeadlessView& view() { return *view_; }

    // Runs the app's entry with the table and arguments, then the tasks it queued.
    TwStatus runApp(TwAppMainFn entry, std::vector<std::string> arguments = {});

    // Runs every task due now, and the tasks they post. Returns how many ran.
    std::size_t runUntilIdle();

    // Moves the clock forward by `by`, running each delayed task at its own due time, in time
    // order, together with the tasks it posts.
    void advanceClock(Duration by);

    // Runs tasks until `done` holds, waiting for posts from other threads in between. False when
    // `timeout` (real time) passes first.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Native-side stand-ins. UI thread.
    void setNativeHandler(std::string_view channel, NativeHandler handler);
    void removeNativeHandler(std::string_view channel);
    // Sends `message` from the native side to the app side; no reply is expected. Any thread.
    TwStatus sendToApp(std::string_view channel, std::string_view message);
    // Sends from the native side and records the reply, which arrives as a later task.
    TwStatus sendToApp(std::string_view channel, std::string_view message,
                       std::function<void(std::string)> onReply);

    TwPluginRegistrar* obtainRegistrar(std::string_view pluginName) {
        return engine_->obtainRegistrar(pluginName);
    }
    TwMessenger* nativeMessenger() { return engine_->messenger().endpoint(engine::Side::Native); }

private:
    void wake();

    std::shared_ptr<engine::ManualClock> clock_;
    std::mutex wakeMutex_;
    std::condition_variable woken_;
    bool wakeSeen_ = false;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<HeadlessView> view_;
};

} // namespace tw::headless
