#pragma once

#include <exception>
#include <string>

namespace tw::http {

// A request that did not produce a response. The text names what failed and where ("Connection
// refused (127.0.0.1:8080)"), never a header, a body or a query string, so it can be shown and logged.
class TransportError : public std::exception {
public:
    enum class Kind {
        Refused,         // nothing listens on the port: "Connection refused (host:port)"
        NameNotResolved, // the host name has no address: "Host not found (host)"
        TlsFailure, // "Secure connection failed (host:port)", "Server certificate not trusted (host:port)"
        ConnectionLost, // reset or closed before the response was complete: "Connection lost (host:port)"
        TimedOut,       // the request's own time-out, or the system's: "Request timed out (host:port)"
        Other,          // "Malformed HTTP response (host:port)", "Request failed (host:port): <reason>"
    };

    TransportError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    Kind kind_;
    std::string text_;
};

} // namespace tw::http
