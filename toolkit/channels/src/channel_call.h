#pragma once

#include "tw/async/unique_function.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tw::channels {

// The outcome of one call: the reply's result, or the error it raises on the app side.
struct CallOutcome {
    nlohmann::json result;
    std::exception_ptr error;
};

// Sends a method call on `channel` through the bound table. `onOutcome` runs once, on the UI thread,
// in the reply's own task; when the engine ends before the reply it is destroyed unrun.
void sendCall(std::string_view channel, std::string_view method, const nlohmann::json& args,
              UniqueFunction<void(CallOutcome)> onOutcome);

// Reads a reply of the protocol's form.
CallOutcome readReply(std::string_view channel, std::string_view reply);

} // namespace tw::channels
