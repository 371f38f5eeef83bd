#pragma once

// The native side of a plug-in's event channel: every app-side listener gets every event.
// Header-only, compiled into each plug-in library. UI thread.
#include "tw/channels/native.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tw::plugins {

class EventBroadcaster {
public:
    // Sets the stream handler on `channel`. The handler shares the listeners with this object, so
    // either may go first.
    void attach(TwMessenger* messenger, std::string_view channel) {
        auto sinks = sinks_;
        native::setStreamHandler(
            messenger, channel,
            [sinks](const nlohmann::json&, native::EventSink sink) { sinks->emplace(sink.stream(), sink); },
            [sinks](std::int64_t stream) { sinks->erase(stream); });
    }

    void send(const nlohmann::json& event) {
        for (auto it = sinks_->begin(); it != sinks_->end();) {
            if (it->second.isClosed()) {
                it = sinks_->erase(it);
                continue;
            }
            it->second.success(event);
            ++it;
        }
    }

    // An event {"type": type} with the fields of `extra` beside it.
    void sendType(std::string_view type, nlohmann::json extra = nlohmann::json::object()) {
        extra["type"] = type;
        send(extra);
    }

private:
    std::shared_ptr<std::map<std::int64_t, native::EventSink>> sinks_ =
        std::make_shared<std::map<std::int64_t, native::EventSink>>();
};

} // namespace tw::plugins
