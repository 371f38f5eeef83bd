#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tw::http {

// A request that did not produce a response. The text names what failed and where ("Connection
// refused (127.0.0.1:8080)"), never a header, a body or a query string, so it can be shown and logged.
class TransportError : public std::exception {
public:
    enum class Kind {
        Refused,         // "Connection refused (host:port)": nothing listens there
        NameNotResolved, // "Host not found (host)": the name has no address
        TlsFailure, // "Secure connection failed (host:port)" or "Server certificate not trusted (host:port)"
        ConnectionLost, // "Connection lost (host:port)": reset or closed before the response was complete
        TimedOut,       // "Request timed out (host:port)": the request's own limit, or the system's
        Other,          // "Request failed (host:port): <reason>", e.g. "malformed HTTP response"
    };

    TransportError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Kind kind_;
    std::string text_;
};

} // namespace tw::http
