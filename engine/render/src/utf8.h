#pragma once

// UTF-8 to code points, each with the offset of its first byte. Bytes that do not form a valid
// sequence (overlong forms, surrogates, truncation) each become U+FFFD.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::render {

struct DecodedChar {
    uint32_t codepoint;
    uint32_t byteOffset;
};

std::vector<DecodedChar> decodeUtf8(std::string_view text);

} // namespace tw::render
