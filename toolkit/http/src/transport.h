#pragma once

#include "tw/http/message.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

#include <chrono>
#include <optional>
#include <string_view>

// What client.cpp hands to the platform's transport (libcurl or WinHTTP) once the request has
// passed every check: the URL is parsed and allowed, the method and the headers are valid.
namespace tw::http::detail {

Response transportSend(const Request& request, const Url& url);

// Adds one received header line (without its CRLF) to `headers`: "Name: value" with the blanks
// around the value trimmed, or a folded continuation of the previous value. Anything else is skipped.
void addHeaderLine(Headers& headers, std::string_view line);

// The standard texts: "Connection refused (127.0.0.1:1)", "Host not found (x.invalid)"... For
// Other, `detail` says what failed; for TLS failures it may refine the text.
TransportError transportError(TransportError::Kind kind, const Url& url, std::string_view detail = {});

// The time left of a request's limit, measured from when the request started.
class Deadline {
public:
    explicit Deadline(std::optional<std::chrono::milliseconds> timeout);

    bool limited() const { return end_.has_value(); }
    // Milliseconds left, at least 1 while the request is limited (0 would mean "no limit" to both
    // transports); throws TimedOut once the limit has passed.
    long remainingMs(const Url& url) const;

private:
    std::optional<std::chrono::steady_clock::time_point> end_;
};

} // namespace tw::http::detail
