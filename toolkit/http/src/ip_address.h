#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tw::http::detail {

// Dotted-quad IPv4 in its one canonical form: four decimal parts 0-255 without leading zeros.
// Shorthands such as "127.1" or "0177.0.0.1", which some resolvers read differently, are refused.
bool parseIpv4(std::string_view text, std::array<std::uint8_t, 4>& bytes);

// An IPv6 literal (RFC 4291 text form, "::" and an IPv4 tail allowed, no zone id).
bool parseIpv6(std::string_view text, std::array<std::uint8_t, 16>& bytes);

} // namespace tw::http::detail
