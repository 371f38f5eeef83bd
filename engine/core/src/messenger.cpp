/*
 * Carries string messages between the app side and the native side as tasks on the runner, and
 * routes each answer back. send wraps the caller's ReplyTarget in a heap TwReplyHandle and posts a
 * task that calls deliver. deliver looks up the receiving side's handler for the channel and hands
 * it the reply handle, or answers at once with an errorReply. Whoever holds the handle answers
 * through sendReply or releaseReply, which free it and post the reply as a further task on the
 * handle's queue.
 */
#include "tw/engine/messenger.h"

#include "reply_handle.h"

#include <cstdio>

namespace tw::engine {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    // Taking bytes as unsigned char keeps UTF-8 bytes of 0x80 and above out of the c < 0x20
    // branch, so they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

} // namespace

// The moved-from target is left all null, so its destructor releases nothing and the user data is
// released exactly once.
ReplyTarget::ReplyTarget(ReplyTarget&& other) noexcept
    : callback_(std::exchange(other.callback_, nullptr)), userData_(std::exchange(other.userData_, nullptr)),
      release_(std::exchange(other.release_, nullptr)) {}

ReplyTarget& ReplyTarget::operator=(ReplyTarget&& other) noexcept {
    if (this != &other) {
        // The previous contents move into `old`, whose destructor releases them at the end of this
        // block, after the new ones are in place.
        ReplyTarget old(std::move(*this));
        callback_ = std::exchange(other.callback_, nullptr);
        userData_ = std::exchange(other.userData_, nullptr);
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

// Runs whether or not deliver was ever called, so user data is freed once both for answered calls
// and for dropped ones.
ReplyTarget::~ReplyTarget() {
    if (release_)
        release_(userData_);
}

void ReplyTarget::deliver(std::string_view reply) const {
    if (callback_)
        callback_(userData_, reply.data(), reply.size());
}

// Owns and frees the handle on every path. The target moves into the posted task, so its release
// runs once that task is destroyed: after delivery, when shutDown drops it, or inside a refused
// post.
TwStatus sendReply(TwReplyHandle* handle, std::string reply) {
    std::unique_ptr<TwReplyHandle> owned(handle);
    // One-way messages (stream events) need no task for their answer.
    if (owned->target.isEmpty())
        return TW_STATUS_OK;
    // The queue is shared with the runner and outlives the engine, so an answer that comes after
    // the end is refused with TW_STATUS_SHUT_DOWN instead of being posted.
    auto queue = owned->queue;
    bool posted = queue->post(
        [target = std::move(owned->target), reply = std::move(reply)]() { target.deliver(reply); },
        Clock::Duration::zero());
    return posted ? TW_STATUS_OK : TW_STATUS_SHUT_DOWN;
}

// Gives a call whose handler dropped its handle exactly one reply, a no_reply error that names the
// channel.
TwStatus releaseReply(TwReplyHandle* handle) {
    std::string channel = handle->channel;
    return sendReply(handle, Messenger::errorReply("no_reply", "The handler of channel \"" + channel +
                                                                   "\" released the call without replying."));
}

// Owns a handler's user data: the destructor calls release once, and with copying deleted only
// shared_ptr copies can share it.
struct Messenger::Handler {
    TwMessageHandler function;
    void* userData;
    TwReleaseFn release;

    Handler(TwMessageHandler f, void* u, TwReleaseFn r) : function(f), userData(u), release(r) {}
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    ~Handler() {
        if (release)
            release(userData);
    }
};

Messenger::Messenger(TaskRunner& runner)
    : runner_(runner), endpoints_{{this, static_cast<int>(Side::App)},
                                  {this, static_cast<int>(Side::Native)}} {}

Messenger::~Messenger() = default;

// The old handler is taken out before the new one goes in. A null handler only removes, and its
// userData is released at once, because no Handler will ever own it.
void Messenger::setHandler(Side side, std::string channel, TwMessageHandler handler, void* userData,
                           TwReleaseFn release) {
    auto& handlers = handlers_[static_cast<int>(side)];
    std::shared_ptr<Handler> old;
    auto it = handlers.find(channel);
    if (it != handlers.end()) {
        old = std::move(it->second);
        handlers.erase(it);
    }
    if (handler)
        handlers.emplace(std::move(channel), std::make_shared<Handler>(handler, userData, release));
    else if (release)
        release(userData);
    // `old` is released here, unless a delivery that is running right now still holds it.
}

// The channel is copied into the reply handle before the task takes it, so error replies can name
// it. While queued, the handle is held by a unique_ptr, so a task dropped at shut down still frees
// it and releases the target.
TwStatus Messenger::send(Side from, std::string channel, std::string message, ReplyTarget replyTo) {
    auto reply = std::make_unique<TwReplyHandle>(TwReplyHandle{runner_.queue(), channel, std::move(replyTo)});
    bool posted = runner_.post(
        [this, to = otherSide(from), channel = std::move(channel), message = std::move(message),
         reply = std::move(reply)]() mutable { deliver(to, channel, message, reply.release()); });
    return posted ? TW_STATUS_OK : TW_STATUS_SHUT_DOWN;
}

void Messenger::deliver(Side to, const std::string& channel, const std::string& message,
                        TwReplyHandle* reply) {
    auto& handlers = handlers_[static_cast<int>(to)];
    auto it = handlers.find(channel);
    if (it == handlers.end()) {
        // For channel svc this answers {"error":{"code":"no_handler","message":"No handler is set
        // for channel \"svc\"."}}.
        sendReply(reply, errorReply("no_handler", "No handler is set for channel \"" + channel + "\"."));
        return;
    }
    // Held for the call, so a handler that replaces itself is not released while it runs.
    std::shared_ptr<Handler> handler = it->second;
    handler->function(handler->userData, message.data(), message.size(), reply);
}

// For example, errorReply("no_reply", "x") gives {"error":{"code":"no_reply","message":"x"}}.
std::string Messenger::errorReply(std::string_view code, std::string_view message) {
    std::string out = "{\"error\":{\"code\":";
    appendJsonString(out, code);
    out += ",\"message\":";
    appendJsonString(out, message);
    out += "}}";
    return out;
}

} // namespace tw::engine
