#pragma once

#include "tw/async/stream.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tw {

// The app side of a named channel on which the native side runs streams.
//
// receiveStream() returns at once. Subscribing to the stream sends "listen" with `args`; the
// native side's events arrive as the stream's values, its {"error"} events as stream errors
// (tw::PlatformError; the stream goes on), and {"done"} ends the stream. A refused listen is one
// error followed by the end. Cancelling the subscription sends "cancel" and delivers nothing
// more. Each call makes a new stream, listened to separately. UI thread.
class EventChannel {
public:
    explicit EventChannel(std::string name) : name_(std::move(name)) {}

    const std::string& name() const noexcept { return name_; }

    Stream<nlohmann::json> receiveStream(nlohmann::json args = nullptr) const;

private:
    std::string name_;
};

} // namespace tw
