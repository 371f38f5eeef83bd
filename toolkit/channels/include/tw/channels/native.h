#pragma once

// The native side of the channels, for plug-ins and backend bridges: a method handler and a stream
// handler in a few lines, over the engine's C interface only (tw_engine.h). Header-only, so each
// plug-in library compiles it into itself and no C++ type crosses into the engine.
//
//   tw::native::setMethodHandler(messenger, "tidewink/screen", [](const tw::native::MethodCall& call,
//                                                                 tw::native::Reply& reply) {
//       if (call.method == "getDpi")
//           reply.success(96);
//       else
//           reply.notImplemented(call.method);
//   });
//
//   tw::native::setStreamHandler(messenger, "tidewink/events",
//       [](const nlohmann::json& args, tw::native::EventSink sink) { /* start; sink.success(...) */ },
//       [](std::int64_t stream) { /* stop that stream */ });
//
// Handlers run on the UI thread. A Reply and an EventSink may be moved to, and used from, any
// thread. Handlers must be set, and streams stopped, before the engine ends.
#include "tw/channels/protocol.h"
#include "tw_engine.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace tw::native {

// The answer to one call. Answer once; a Reply dropped unanswered gives the caller the engine's
// "no_reply" error, so no call stays unanswered.
class Reply {
public:
    explicit Reply(TwReplyHandle* handle) noexcept : handle_(handle) {}
    Reply(Reply&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Reply& operator=(Reply&& other) noexcept {
        if (this != &other) {
            drop();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { drop(); }

    // False once answered (or moved from).
    bool isPending() const noexcept { return handle_ != nullptr; }

    TwStatus success(const nlohmann::json& result = nullptr) { return send(channels::successReply(result)); }
    TwStatus error(std::string_view code, std::string_view message) {
        return send(channels::errorReply(code, message));
    }
    TwStatus notImplemented(std::string_view method) {
        return error(channels::unknownMethodCode,
                     "No method \"" + std::string(method) + "\" on this channel.");
    }

private:
    TwStatus send(const nlohmann::json& reply) {
        if (!handle_)
            return TW_STATUS_INVALID_ARGUMENT;
        const std::string text = reply.dump();
        return TwReplySend(std::exchange(handle_, nullptr), text.data(), text.size());
    }
    void drop() noexcept {
        if (handle_)
            TwReplyRelease(std::exchange(handle_, nullptr));
    }

    TwReplyHandle* handle_;
};

struct MethodCall {
    std::string method;
    nlohmann::json args;
};

// Called with each call and its reply. The handler answers `reply` now, or moves it away to
// answer later. Should it throw while still holding the reply, the caller gets an "internal" error
// with the exception's text.
using MethodHandler = std::function<void(const MethodCall& call, Reply& reply)>;

namespace detail {

inline void dispatchCall(const MethodHandler& handler, std::string_view message, Reply reply) {
    const nlohmann::json parsed = channels::parseOrDiscard(message);
    const std::string method = channels::stringField(parsed, "method");
    if (method.empty()) {
        reply.error(channels::badRequestCode, "The message is not a method call.");
        return;
    }
    MethodCall call{method, parsed.value("args", nlohmann::json())};
    try {
        handler(call, reply);
    } catch (const std::exception& e) {
        if (reply.isPending())
            reply.error(channels::internalCode, e.what());
    } catch (...) {
        if (reply.isPending())
            reply.error(channels::internalCode, "unknown error");
    }
}

inline void callMethodHandler(void* userData, const char* message, size_t size, TwReplyHandle* reply) {
    dispatchCall(*static_cast<MethodHandler*>(userData), std::string_view(message, size), Reply(reply));
}

inline void deleteMethodHandler(void* userData) {
    delete static_cast<MethodHandler*>(userData);
}

} // namespace detail

// Sets `handler` on `channel` of the native side's messenger, replacing any handler there. UI thread.
inline TwStatus setMethodHandler(TwMessenger* messenger, std::string_view channel, MethodHandler handler) {
    return TwMessengerSetHandler(messenger, channel.data(), channel.size(), &detail::callMethodHandler,
                                 new MethodHandler(std::move(handler)), &detail::deleteMethodHandler);
}

inline TwStatus clearHandler(TwMessenger* messenger, std::string_view channel) {
    return TwMessengerSetHandler(messenger, channel.data(), channel.size(), nullptr, nullptr, nullptr);
}

// Where one stream's events go. Copyable; any thread. After endOfStream(), or once the app side
// cancelled the stream, it sends nothing more and its calls return false.
class EventSink {
public:
    EventSink(TwMessenger* messenger, std::string channel, std::int64_t stream,
              std::shared_ptr<std::atomic<bool>> closed)
        : messenger_(messenger), channel_(std::move(channel)), stream_(stream), closed_(std::move(closed)) {}

    std::int64_t stream() const noexcept { return stream_; }
    bool isClosed() const noexcept { return closed_->load(); }

    bool success(const nlohmann::json& event) { return send(channels::streamEvent(stream_, event), false); }
    bool error(std::string_view code, std::string_view message) {
        return send(channels::streamError(stream_, code, message), false);
    }
    bool endOfStream() { return send(channels::streamDone(stream_), true); }

private:
    bool send(const nlohmann::json& message, bool last) {
        if (last ? closed_->exchange(true) : closed_->load())
            return false;
        const std::string text = message.dump();
        return TwMessengerSend(messenger_, channel_.data(), channel_.size(), text.data(), text.size(),
                               nullptr, nullptr, nullptr) == TW_STATUS_OK;
    }

    TwMessenger* messenger_;
    std::string channel_;
    std::int64_t stream_;
    std::shared_ptr<std::atomic<bool>> closed_;
};

// Starts a stream for `args`, sending into `sink`. May throw to refuse: the app side then gets
// one error event and the end of the stream.
using ListenHandler = std::function<void(const nlohmann::json& args, EventSink sink)>;
// Stops the stream with this id; its sink is closed already.
using CancelHandler = std::function<void(std::int64_t stream)>;

namespace detail {

class StreamChannel {
public:
    StreamChannel(TwMessenger* messenger, std::string channel, ListenHandler onListen, CancelHandler onCancel)
        : messenger_(messenger), channel_(std::move(channel)), onListen_(std::move(onListen)),
          onCancel_(std::move(onCancel)) {}

    void handle(const MethodCall& call, Reply& reply) {
        if (call.method == channels::listenMethod) {
            const std::int64_t id = ++lastId_;
            auto closed = std::make_shared<std::atomic<bool>>(false);
            sinks_.emplace(id, closed);
            // Answered before the stream starts, so its id reaches the app side before its events.
            reply.success(nlohmann::json{{"stream", id}});
            EventSink sink(messenger_, channel_, id, closed);
            try {
                onListen_(call.args, sink);
            } catch (const std::exception& e) {
                sink.error(channels::internalCode, e.what());
                sink.endOfStream();
                sinks_.erase(id);
            }
        } else if (call.method == channels::cancelMethod) {
            const std::int64_t id = call.args.is_object() ? call.args.value("stream", std::int64_t(0)) : 0;
            if (auto it = sinks_.find(id); it != sinks_.end()) {
                it->second->store(true);
                sinks_.erase(it);
                if (onCancel_)
                    onCancel_(id);
            }
            reply.success(nullptr);
        } else {
            reply.notImplemented(call.method);
        }
    }

private:
    TwMessenger* messenger_;
    std::string channel_;
    ListenHandler onListen_;
    CancelHandler onCancel_;
    std::int64_t lastId_ = 0;
    std::map<std::int64_t, std::shared_ptr<std::atomic<bool>>> sinks_;
};

} // namespace detail

// Sets a stream handler on `channel`: "listen" hands out a stream id and calls `onListen`,
// "cancel" closes that stream's sink and calls `onCancel`. UI thread.
inline TwStatus setStreamHandler(TwMessenger* messenger, std::string_view channel, ListenHandler onListen,
                                 CancelHandler onCancel = {}) {
    auto streams = std::make_shared<detail::StreamChannel>(messenger, std::string(channel),
                                                           std::move(onListen), std::move(onCancel));
    return setMethodHandler(messenger, channel, [streams](const MethodCall& call, Reply& reply) {
        streams->handle(call, reply);
    });
}

} // namespace tw::native
