#pragma once

#include "tw/engine/task_runner.h"
#include "tw_engine.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tw::engine {
class Messenger;
}

// The C interface's opaque types are defined by the engine.
struct TwMessenger {
    tw::engine::Messenger* owner;
    int side; // tw::engine::Side
};

namespace tw::engine {

// The two ends of the message channels.
enum class Side { App = 0, Native = 1 };

constexpr Side otherSide(Side side) {
    return side == Side::App ? Side::Native : Side::App;
}

// Where a reply goes: the sender's callback and its user data, released exactly once when this is
// destroyed, whether or not the reply was delivered.
class ReplyTarget {
public:
    ReplyTarget() = default;
    ReplyTarget(TwReplyCallback callback, void* userData, TwReleaseFn release)
        : callback_(callback), userData_(userData), release_(release) {}
    ReplyTarget(ReplyTarget&& other) noexcept;
    ReplyTarget& operator=(ReplyTarget&& other) noexcept;
    ~ReplyTarget();

    void deliver(std::string_view reply) const;
    // Nobody waits for this reply and nothing needs releasing.
    bool isEmpty() const noexcept { return !callback_ && !release_; }

private:
    TwReplyCallback callback_ = nullptr;
    void* userData_ = nullptr;
    TwReleaseFn release_ = nullptr;
};

// The engine's named channels between the app side and the native side. Handlers are kept per
// side and touched only on the UI thread; sending and replying only post tasks, so they are safe
// from any thread.
class Messenger {
public:
    explicit Messenger(TaskRunner& runner);
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    TwMessenger* endpoint(Side side) { return &endpoints_[static_cast<int>(side)]; }

    // UI thread. A null handler removes the channel's handler.
    void setHandler(Side side, std::string channel, TwMessageHandler handler, void* userData,
                    TwReleaseFn release);

    // Any thread. Delivers `message` to the other side's handler of `channel` as a new task.
    TwStatus send(Side from, std::string channel, std::string message, ReplyTarget replyTo);

    // The error reply the engine makes itself: {"error":{"code":...,"message":...}}.
    static std::string errorReply(std::string_view code, std::string_view message);

private:
    struct Handler;
    void deliver(Side to, const std::string& channel, const std::string& message, TwReplyHandle* reply);

    TaskRunner& runner_;
    TwMessenger endpoints_[2];
    std::map<std::string, std::shared_ptr<Handler>, std::less<>> handlers_[2];
};

} // namespace tw::engine
