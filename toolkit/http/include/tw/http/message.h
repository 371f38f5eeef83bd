#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::http {

// One header field as it stands on the wire. Names compare case-insensitively; values are kept
// byte for byte, trailing blanks included ("Bearer " with an empty token stays "Bearer ").
struct Header {
    std::string name;
    std::string value;

    bool operator==(const Header&) const = default;
};

// Header fields in the order they were sent or received; a name may occur more than once.
using Headers = std::vector<Header>;

// The value of the first field called `name` (case-insensitively), or nothing.
std::optional<std::string_view> findHeader(const Headers& headers, std::string_view name);

// True when two header names are equal ignoring ASCII case.
bool headerNameEquals(std::string_view a, std::string_view b);

struct Request {
    std::string method = "GET";
    // "https://host[:port]/path?query", or "http://" to a loopback host only.
    std::string url;
    // Sent exactly as given, in this order. The client adds only what the transport needs (Host,
    // Content-Length) and nothing else: no Accept, no User-Agent, no Content-Type of its own.
    Headers headers;
    // The request body, any bytes. An empty body on POST, PUT or PATCH is sent as Content-Length: 0.
    std::string body;
    // A limit on the whole request, from the first connection attempt to the last body byte.
    // Without one the client waits as long as the connection stays open.
    std::optional<std::chrono::milliseconds> timeout;
};

struct Response {
    int status = 0;
    // The final response's header fields, in the order received (never those of a 1xx response).
    Headers headers;
    // The body bytes exactly as received; the client decodes no content coding (it asks for none).
    std::string body;

    std::optional<std::string_view> header(std::string_view name) const { return findHeader(headers, name); }
};

} // namespace tw::http
