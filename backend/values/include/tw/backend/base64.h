#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::backend::base64 {

// Standard alphabet with padding, as the REST interface writes bytes.
std::string encode(const std::vector<std::uint8_t>& bytes);

// Accepts the standard and the URL-safe alphabet, with or without padding, as protobuf's JSON
// reader does. Returns nothing for any other text, including unused bits that are not zero, so that
// every accepted text stands for exactly one byte string.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace tw::backend::base64
