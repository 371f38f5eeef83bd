/*
 * Parses and prints host:port addresses for the emulators, with IPv6 hosts in square brackets so
 * that str() and parse() round-trip.
 */
#include "tw/localbackend/host_port.h"

#include <charconv>
#include <stdexcept>

namespace tw::localbackend {

HostPort HostPort::parse(std::string_view text) {
    // The last colon splits host from port, so [::1]:8080 gives the host [::1] before its brackets
    // are stripped. A leading colon means there is no host.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        throw std::invalid_argument("expected host:port, got \"" + std::string(text) + "\"");
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    int port = 0;
    // The port must be all digits within 1..65535, so host:0, host:65536 and host:80x are refused.
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535 ||
        host.empty())
        throw std::invalid_argument("expected host:port, got \"" + std::string(text) + "\"");
    return HostPort{std::string(host), port};
}

std::string HostPort::str() const {
    // Any colon in the host is taken as IPv6 and bracketed, so ::1 with port 8080 prints as
    // [::1]:8080.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace tw::localbackend
