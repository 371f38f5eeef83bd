#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::http::detail {

// A Content-Type value: type "/" subtype *( OWS ";" OWS [ name "=" ( token / quoted-string ) ] ).
struct MediaType {
    std::string type;    // lower case
    std::string subtype; // lower case
    // Names in lower case, values unquoted, in the order given.
    std::vector<std::pair<std::string, std::string>> parameters;

    // The first parameter called `name` (lower case).
    std::optional<std::string_view> parameter(std::string_view name) const;
};

// Parses a field value by RFC 9110's media-type syntax; throws tw::FormatError
// ("malformed Content-Type: <reason>") for anything else.
MediaType parseMediaType(std::string_view value);

} // namespace tw::http::detail
