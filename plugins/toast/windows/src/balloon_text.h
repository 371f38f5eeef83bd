#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw::toast_service {

// `utf8` (valid UTF-8) as UTF-16 for a fixed-size WCHAR field of `capacity` units, the closing
// zero included. A longer text is cut at a character boundary, never inside a surrogate pair, and
// ends with "…" so that the reader sees it goes on.
std::wstring fieldText(std::string_view utf8, size_t capacity);

// The whole of `utf8` as UTF-16.
std::wstring wideText(std::string_view utf8);

} // namespace tw::toast_service
