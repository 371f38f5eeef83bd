#include "tw/http/client.h"

#include "ascii.h"
#include "transport.h"
#include "tw/errors.h"

#include <array>

namespace tw::http {

namespace {

// Headers that frame or route the message: the transport writes them from the URL and the body.
constexpr std::array<std::string_view, 3> kTransportHeaders{"Host", "Content-Length", "Transfer-Encoding"};

// Visible ASCII, blanks inside. Control characters would split the header (CR, LF) or cut it
// short (NUL); non-ASCII bytes are refused because the two transports would not send them alike.
bool isValidHeaderValue(std::string_view value) {
    for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 0x20 || b >= 0x7F))
            return false;
    }
    return true;
}

void checkRequest(const Request& request) {
    if (!detail::isToken(request.method))
        throw FormatError("invalid HTTP method");
    for (const Header& header : request.headers) {
        if (!detail::isToken(header.name))
            throw FormatError("invalid header name");
        for (std::string_view owned : kTransportHeaders) {
            if (headerNameEquals(header.name, owned))
                throw FormatError("the header \"" + header.name + "\" is set by the HTTP client itself");
        }
        // The name is a token here, so it may appear in the text; the value never does.
        if (!isValidHeaderValue(header.value))
            throw FormatError("invalid value for the header \"" + header.name + "\"");
    }
}

// RFC 6761: names under "invalid." never resolve, and resolvers should say so at once. Answering
// here keeps that true on machines whose resolver would wait for the network first.
bool isInvalidName(std::string_view host) {
    if (host.ends_with("."))
        host.remove_suffix(1);
    return host == "invalid" || host.ends_with(".invalid");
}

} // namespace

Response send(const Request& request) {
    Url url = parseAllowedUrl(request.url);
    checkRequest(request);
    if (!url.ipv6 && isInvalidName(url.host))
        throw detail::transportError(TransportError::Kind::NameNotResolved, url);
    return detail::transportSend(request, url);
}

namespace detail {

TransportError transportError(TransportError::Kind kind, const Url& url, std::string_view detail) {
    using Kind = TransportError::Kind;
    std::string where = " (" + url.authority() + ")";
    switch (kind) {
    case Kind::Refused:
        return {kind, "Connection refused" + where};
    case Kind::NameNotResolved:
        return {kind, "Host not found (" + url.host + ")"};
    case Kind::TlsFailure:
        return {kind,
                (detail.empty() ? std::string("Secure connection failed") : std::string(detail)) + where};
    case Kind::ConnectionLost:
        return {kind, "Connection lost" + where};
    case Kind::TimedOut:
        return {kind, "Request timed out" + where};
    case Kind::Other:
        break;
    }
    return {Kind::Other, "Request failed" + where + ": " + std::string(detail)};
}

Deadline::Deadline(std::optional<std::chrono::milliseconds> timeout) {
    if (timeout)
        end_ = std::chrono::steady_clock::now() + *timeout;
}

long Deadline::remainingMs(const Url& url) const {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*end_ - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        throw transportError(TransportError::Kind::TimedOut, url);
    return static_cast<long>(left.count());
}

} // namespace detail

} // namespace tw::http
