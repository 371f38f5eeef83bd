#include "tw/http/url.h"

#include "ascii.h"
#include "ip_address.h"

namespace tw::http {

namespace {

[[noreturn]] void invalid(std::string_view reason) {
    throw UrlError("Invalid URL: " + std::string(reason));
}

bool isSchemeChar(char c) {
    return detail::isAlpha(c) || detail::isDigit(c) || c == '+' || c == '-' || c == '.';
}

// A registered name as DNS knows it; percent-encoded and sub-delimiter names are refused, as no
// resolver would find them.
bool isHostName(std::string_view host) {
    for (char c : host) {
        if (!detail::isAlpha(c) && !detail::isDigit(c) && c != '-' && c != '.' && c != '_' && c != '~')
            return false;
    }
    return true;
}

// The five-character limit comes first, so the sum cannot overflow. Leading zeros are accepted, so
// "08080" is 8080, while 0 and values over 65535 are refused.
std::uint16_t parsePort(std::string_view text) {
    if (text.size() > 5)
        invalid("malformed port");
    unsigned value = 0;
    for (char c : text) {
        if (!detail::isDigit(c))
            invalid("malformed port");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        invalid("malformed port");
    return static_cast<std::uint16_t>(value);
}

std::uint16_t defaultPort(std::string_view scheme) {
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    // Other schemes get 0 here; requireSecureOrLoopback refuses them later.
    return 0;
}

} // namespace

std::string Url::authority() const {
    std::string text = ipv6 ? "[" + host + "]" : host;
    return text + ":" + std::to_string(port);
}

Url parseUrl(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Rejecting spaces, controls and non-ASCII bytes up front means no later step has to
        // handle them.
        if (byte <= 0x20 || byte >= 0x7F)
            invalid("it contains a space, a control or a non-ASCII character");
    }

    Url url;
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !detail::isAlpha(text[0]))
        invalid("no scheme");
    for (char c : text.substr(0, colon)) {
        if (!isSchemeChar(c))
            invalid("no scheme");
    }
    url.scheme = detail::lowerCase(text.substr(0, colon));
    text.remove_prefix(colon + 1);
    if (!text.starts_with("//"))
        invalid("no host");
    text.remove_prefix(2);

    std::size_t authorityEnd = text.find_first_of("/?#");
    std::string_view authority = text.substr(0, authorityEnd);
    std::string_view rest =
        authorityEnd == std::string_view::npos ? std::string_view() : text.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos)
        invalid("user names and passwords are not supported");

    std::string_view hostPart;
    std::string_view portPart;
    bool hasPort = false;
    if (authority.starts_with("[")) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            invalid("malformed IPv6 address");
        // The brackets are dropped from the stored host; authority() and the transports add them
        // back from the ipv6 flag.
        hostPart = authority.substr(1, close - 1);
        std::array<std::uint8_t, 16> bytes{};
        if (!detail::parseIpv6(hostPart, bytes))
            invalid("malformed IPv6 address");
        url.ipv6 = true;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                invalid("malformed host");
            hasPort = true;
            portPart = after.substr(1);
        }
    } else {
        std::size_t portColon = authority.find(':');
        hostPart = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            hasPort = true;
            portPart = authority.substr(portColon + 1);
        }
        // Digits and dots also pass, so IPv4 hosts go through here. An empty host passes too and
        // is refused just below.
        if (!isHostName(hostPart))
            invalid("malformed host");
    }
    if (hostPart.empty())
        invalid("no host");
    url.host = detail::lowerCase(hostPart);
    // An empty port after the colon means the default, as RFC 3986 allows.
    url.port = hasPort && !portPart.empty() ? parsePort(portPart) : defaultPort(url.scheme);

    std::string_view target = rest.substr(0, rest.find('#'));
    url.target = target.empty() || target[0] == '?' ? "/" + std::string(target) : std::string(target);
    return url;
}

bool isLoopbackHost(std::string_view host) {
    // Accepts a host with or without brackets, since Url::host is stored without them.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (detail::equalsIgnoringCase(host, "localhost"))
        return true;
    std::array<std::uint8_t, 4> v4{};
    if (detail::parseIpv4(host, v4))
        return v4[0] == 127;
    std::array<std::uint8_t, 16> v6{};
    if (detail::parseIpv6(host, v6)) {
        bool zeroPrefix = true;
        for (int i = 0; i < 10; ++i)
            zeroPrefix = zeroPrefix && v6[i] == 0;
        if (!zeroPrefix)
            return false;
        bool plainLoopback =
            v6[10] == 0 && v6[11] == 0 && v6[12] == 0 && v6[13] == 0 && v6[14] == 0 && v6[15] == 1;
        // Also accepts the IPv4-mapped form ::ffff:127.x.y.z; for either form, bytes 0-9 must be
        // zero.
        bool mappedLoopback = v6[10] == 0xFF && v6[11] == 0xFF && v6[12] == 127;
        return plainLoopback || mappedLoopback;
    }
    return false;
}

void requireSecureOrLoopback(const Url& url) {
    if (url.scheme == "https")
        return;
    if (url.scheme == "http") {
        if (isLoopbackHost(url.host))
            return;
        throw UrlError("Insecure connection refused: plain HTTP is allowed only to a loopback host (" +
                       url.authority() + ")");
    }
    throw UrlError("Unsupported URL scheme \"" + url.scheme + "\": only https, or http to a loopback host");
}

Url parseAllowedUrl(std::string_view text) {
    Url url = parseUrl(text);
    requireSecureOrLoopback(url);
    return url;
}

} // namespace tw::http
