#pragma once

#include "tw/async/future.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tw {

// The app side of a named channel on which the native side answers method calls.
//
//   tw::MethodChannel windows("tidewink/window_control");
//   nlohmann::json size = co_await windows.invoke("getSize");
//
// The reply comes as a new task on the UI thread. An error reply, also the engine's own for a
// channel nobody handles, raises tw::PlatformError; a reply that is not of the protocol's form
// raises tw::FormatError. UI thread.
class MethodChannel {
public:
    explicit MethodChannel(std::string name) : name_(std::move(name)) {}

    const std::string& name() const noexcept { return name_; }

    Future<nlohmann::json> invoke(std::string method, nlohmann::json args = nullptr) const;

private:
    std::string name_;
};

} // namespace tw
