/*
 * Converts BackendOptions to and from JSON by walking one table of member names and
 * pointers-to-members, so that encoding and decoding cover the same six fields under the same
 * names.
 */
#include "tw/backend/options.h"

#include "tw/errors.h"

#include <nlohmann/json.hpp>

namespace tw::backend {

namespace {

struct Member {
    const char* name;
    std::string BackendOptions::*field;
};

// A field added to BackendOptions needs a row here, or it is neither encoded nor decoded.
constexpr Member members[] = {
    {"apiKey", &BackendOptions::apiKey},
    {"appId", &BackendOptions::appId},
    {"messagingSenderId", &BackendOptions::messagingSenderId},
    {"projectId", &BackendOptions::projectId},
    {"authDomain", &BackendOptions::authDomain},
    {"storageBucket", &BackendOptions::storageBucket},
};

} // namespace

nlohmann::json encodeOptions(const BackendOptions& options) {
    nlohmann::json out = nlohmann::json::object();
    for (const Member& member : members)
        out[member.name] = options.*member.field;
    return out;
}

BackendOptions decodeOptions(const nlohmann::json& in) {
    BackendOptions options;
    for (const Member& member : members) {
        // Input that is not an object skips the lookup, so it fails on the first member, apiKey.
        auto it = in.is_object() ? in.find(member.name) : in.end();
        // Extra members are ignored, and decoding stops at the first missing or non-string member
        // in table order.
        if (it == in.end() || !it->is_string())
            throw FormatError(std::string("backend options: \"") + member.name + "\" must be a text");
        options.*member.field = it->get<std::string>();
    }
    return options;
}

} // namespace tw::backend
