#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <string_view>

namespace tw::http {

// A URL that cannot be used: malformed, or refused by the transport-security rule. Its text never
// holds the path or the query, which may carry keys.
class UrlError : public std::exception {
public:
    explicit UrlError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// An absolute URL split into what the client sends: scheme://host[:port]/path?query.
struct Url {
    std::string scheme;     // lower case
    std::string host;       // lower case; an IPv6 literal without its brackets
    std::uint16_t port = 0; // the URL's port, else the scheme's default (80, 443), else 0
    std::string target;     // path and query as written ("/" when empty); the fragment is dropped
    bool ipv6 = false;      // host is an IPv6 literal

    // "host:port" with an IPv6 literal in brackets: how error texts name the peer.
    std::string authority() const;
};

// Parses an absolute URL. Accepted: a scheme, "//", a host (a name, a dotted IPv4 address or a
// bracketed IPv6 literal), an optional port 1-65535, then path, query and fragment. Refused with
// UrlError ("Invalid URL: <reason>"): user information ("user@"), an empty host, characters that must
// be percent-encoded (controls, spaces, non-ASCII), a malformed IPv6 literal or port.
Url parseUrl(std::string_view text);

// True for the hosts that name this machine: "localhost", 127.0.0.0/8 and ::1 (also written out
// in full, or as the IPv4-mapped ::ffff:127.x.y.z). Brackets around an IPv6 literal are accepted.
// A name such as "localhost.example" or a non-canonical IPv4 form ("127.1") is not loopback.
bool isLoopbackHost(std::string_view host);

// The transport-security rule: https anywhere, plain http only to a loopback host, nothing else.
// Throws UrlError otherwise:
//   "Insecure connection refused: plain HTTP is allowed only to a loopback host (example.com:80)"
//   "Unsupported URL scheme \"ftp\": only https, or http to a loopback host"
void requireSecureOrLoopback(const Url& url);

// parseUrl followed by requireSecureOrLoopback: what send() does with every request's URL.
Url parseAllowedUrl(std::string_view text);

} // namespace tw::http
