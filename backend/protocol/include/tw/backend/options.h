#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tw::backend {

// The web-app options a backend app is initialised with.
struct BackendOptions {
    std::string apiKey;
    std::string appId;
    std::string messagingSenderId;
    std::string projectId;
    std::string authDomain;
    std::string storageBucket;

    friend bool operator==(const BackendOptions&, const BackendOptions&) = default;
};

// {"apiKey", "appId", "messagingSenderId", "projectId", "authDomain", "storageBucket"}, each a text.
nlohmann::json encodeOptions(const BackendOptions& options);
// Raises tw::FormatError when a member is missing or not a text.
BackendOptions decodeOptions(const nlohmann::json& json);

} // namespace tw::backend
