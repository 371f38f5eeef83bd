/*
 * Implements EventChannel::receiveStream on the app side. Subscribing calls startListening, which
 * first makes sure the channel's EventRouter is the messenger's handler for it, then sends
 * "listen". The reply's stream id registers the EventStream with that router. The router then
 * feeds the native side's event, error and done messages into the stream's controller. Cancelling
 * marks the EventStream cancelled, unregisters it and sends "cancel" if the id is already known;
 * otherwise the cancel goes out when the listen reply arrives.
 */
#include "tw/channels/event_channel.h"

#include "channel_call.h"
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"
#include "tw/channels/method_channel.h"
#include "tw/channels/platform_error.h"
#include "tw/channels/protocol.h"
#include "tw/errors.h"

#include <map>
#include <memory>
#include <optional>

namespace tw {

namespace {

// One stream of one receiveStream() call, from its listen to its end.
struct EventStream {
    std::string channel;
    nlohmann::json args;
    StreamController<nlohmann::json> controller;
    // Empty until the listen reply gives the native side's stream id; the cancel callback sends
    // "cancel" only once this is set.
    std::optional<std::int64_t> id;
    // Set by the cancel callback; once true, a late listen reply delivers nothing to the stream
    // and is answered with a cancel instead.
    bool cancelled = false;
};

void sendCancel(const std::string& channel, std::int64_t id) {
    // Nobody waits for the cancellation; should it fail, the report of uncaught errors hears of it.
    unawaited(
        MethodChannel(channel).invoke(std::string(channels::cancelMethod), nlohmann::json{{"stream", id}}));
}

// The app side's handler of one channel's events: it routes each event to its stream by id. Set on
// the first listen of the channel and kept until the engine ends, which releases (deletes) it.
// Keyed by messenger too, so a second engine (tests) gets routers of its own.
class EventRouter {
public:
    static EventRouter& of(const std::string& channel);

    // Keyed by the id the native side gave; adding the same id again replaces the earlier stream.
    void add(std::int64_t id, std::shared_ptr<EventStream> stream) { streams_[id] = std::move(stream); }
    // Called on cancel, so events already queued for this id are dropped by route().
    void remove(std::int64_t id) { streams_.erase(id); }

private:
    using Key = std::pair<TwMessenger*, std::string>;

    EventRouter(TwMessenger* messenger, std::string channel)
        : key_(messenger, channel), channel_(std::move(channel)) {}
    // Runs when the engine releases the router, so the map never keeps a deleted router and a
    // later of() sets a fresh one.
    ~EventRouter() { routers().erase(key_); }

    static std::map<Key, EventRouter*>& routers() {
        static std::map<Key, EventRouter*> all;
        return all;
    }
    static void onMessage(void* self, const char* message, size_t size, TwReplyHandle* reply);
    static void release(void* self) { delete static_cast<EventRouter*>(self); }
    void route(const nlohmann::json& message);

    Key key_;
    std::string channel_;
    std::map<std::int64_t, std::shared_ptr<EventStream>> streams_;
};

EventRouter& EventRouter::of(const std::string& channel) {
    const TwEngineApi* api = ui::api();
    if (!api)
        throw std::logic_error("tw::EventChannel: the toolkit is not bound to an engine");
    // There is one router per messenger and channel, so later listens on the channel reuse it and
    // the handler is set only once.
    if (auto it = routers().find(Key(api->messenger, channel)); it != routers().end())
        return *it->second;
    auto* router = new EventRouter(api->messenger, channel);
    routers()[router->key_] = router;
    // The engine takes `router` and later calls release with it, which deletes it.
    api->messenger_set_handler(api->messenger, channel.data(), channel.size(), &EventRouter::onMessage,
                               router, &EventRouter::release);
    return *router;
}

void EventRouter::onMessage(void* self, const char* message, size_t size, TwReplyHandle* reply) {
    // Every message is answered at once with the 15-byte {"result":null}, before routing, so even
    // a malformed message gets its answer; the native sink sends with no reply callback.
    ui::api()->reply_send(reply, "{\"result\":null}", 15);
    // route's FormatError and anything else thrown while routing go to the uncaught-error report
    // instead of back into the engine's C callback.
    try {
        static_cast<EventRouter*>(self)->route(channels::parseOrDiscard(std::string_view(message, size)));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void EventRouter::route(const nlohmann::json& message) {
    // Only an object with an integer "stream" field counts as a stream event; text that fails to
    // parse fails here too.
    auto stream = message.is_object() ? message.find("stream") : message.end();
    if (!message.is_object() || stream == message.end() || !stream->is_number_integer())
        throw FormatError("a message on channel \"" + channel_ + "\" is not a stream event");
    auto it = streams_.find(stream->get<std::int64_t>());
    if (it == streams_.end())
        return; // a stream cancelled meanwhile: its events are dropped
    // Copied before any erase, so the done branch can drop the router's entry and still close the
    // stream it pointed to.
    std::shared_ptr<EventStream> target = it->second;
    // The fields are tried in this order, so a message with both "event" and "error" counts as an
    // event.
    if (auto event = message.find("event"); event != message.end()) {
        target->controller.add(*event);
    } else if (auto error = message.find("error"); error != message.end()) {
        // A missing or non-string code becomes "unknown"; the stream stays open after an error.
        target->controller.addError(PlatformError(channels::stringField(*error, "code", "unknown"),
                                                  channels::stringField(*error, "message")));
    } else if (message.contains("done")) {
        // Unregistered before closing, so a second done for this id is dropped instead of closing
        // the stream twice.
        streams_.erase(it);
        target->controller.close();
    } else {
        throw FormatError("a message on channel \"" + channel_ + "\" is not a stream event");
    }
}

void startListening(const std::shared_ptr<EventStream>& stream) {
    // Sets the router before the listen goes out, so events the native side sends right after its
    // reply have a handler.
    EventRouter::of(stream->channel);
    channels::sendCall(
        stream->channel, channels::listenMethod, stream->args, [stream](channels::CallOutcome outcome) {
            // Covers the engine's no_handler reply and a handler's error reply alike; a cancelled
            // subscription gets nothing.
            if (outcome.error) {
                if (!stream->cancelled) {
                    stream->controller.addError(outcome.error);
                    stream->controller.close();
                }
                return;
            }
            // For example, {"result":{"stream":3}} gives 3; any other shape leaves a null json and
            // ends in the FormatError below.
            const nlohmann::json& id = outcome.result.is_object()
                                           ? outcome.result.value("stream", nlohmann::json())
                                           : nlohmann::json();
            if (!id.is_number_integer()) {
                if (!stream->cancelled) {
                    stream->controller.addError(FormatError("the listen reply on channel \"" +
                                                            stream->channel + "\" has no stream id"));
                    stream->controller.close();
                }
                return;
            }
            // The native side started a stream that nobody wants now, so it is stopped by id;
            // nothing was registered for it.
            if (stream->cancelled) {
                sendCancel(stream->channel, id.get<std::int64_t>());
                return;
            }
            stream->id = id.get<std::int64_t>();
            // In the reply's own task: the stream's events, queued after the
            // reply, find it registered.
            EventRouter::of(stream->channel).add(*stream->id, stream);
        });
}

} // namespace

Stream<nlohmann::json> EventChannel::receiveStream(nlohmann::json args) const {
    auto stream = std::make_shared<EventStream>();
    stream->channel = name_;
    stream->args = std::move(args);
    // The cancel callback holds only a weak pointer; if the EventStream is gone by then, there is
    // nothing to cancel.
    std::weak_ptr<EventStream> weak = stream;
    stream->controller =
        StreamController<nlohmann::json>([stream]() { startListening(stream); },
                                         [weak]() {
                                             auto self = weak.lock();
                                             if (!self)
                                                 return;
                                             self->cancelled = true;
                                             // Without an id the listen reply is still on its way;
                                             // its handler sees `cancelled` and sends the cancel
                                             // itself.
                                             if (self->id) {
                                                 EventRouter::of(self->channel).remove(*self->id);
                                                 sendCancel(self->channel, *self->id);
                                             }
                                         });
    return stream->controller.stream();
}

} // namespace tw
