#pragma once

#include <string>
#include <string_view>

namespace tw::localbackend {

// An emulator's address as the backend's tools write it: "host:port", without a scheme.
struct HostPort {
    std::string host;
    int port = 0;

    // Throws std::invalid_argument for anything but "host:port" with a port of 1 to 65535.
    // A bracketed IPv6 host ("[::1]:8080") loses its brackets.
    static HostPort parse(std::string_view text);

    std::string str() const;
};

} // namespace tw::localbackend
