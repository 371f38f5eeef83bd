#pragma once

// The app side of a plug-in's event channel: handlers registered with add() get each event
// (a JSON object with "type") through `dispatch`. The channel is listened to while at least one
// handler is registered. UI thread.
#include "tw/channels/event_channel.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::plugins {

template <class Handler>
class EventListeners {
public:
    using Dispatch = std::function<void(Handler& handler, const nlohmann::json& event)>;

    EventListeners(std::string channel, Dispatch dispatch)
        : channel_(std::move(channel)), dispatch_(std::move(dispatch)) {}

    void add(Handler* handler) {
        if (!handler || std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end())
            return;
        handlers_.push_back(handler);
        if (!subscription_) {
            subscription_.emplace(tw::EventChannel(channel_).receiveStream().listen(
                [this](nlohmann::json event) { deliver(event); }));
        }
    }

    void remove(Handler* handler) {
        handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
        if (handlers_.empty() && subscription_) {
            tw::unawaited(subscription_->cancel());
            subscription_.reset();
        }
    }

    bool empty() const { return handlers_.empty(); }

private:
    void deliver(const nlohmann::json& event) {
        // A handler may unregister itself, or another, while the event is delivered.
        const std::vector<Handler*> handlers = handlers_;
        for (Handler* handler : handlers) {
            if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end())
                dispatch_(*handler, event);
        }
    }

    std::string channel_;
    Dispatch dispatch_;
    std::vector<Handler*> handlers_;
    std::optional<tw::StreamSubscription> subscription_;
};

} // namespace tw::plugins
