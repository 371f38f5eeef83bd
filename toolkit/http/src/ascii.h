/*
 * Locale-independent ASCII helpers for HTTP parsing: case folding and comparison, character
 * classes, token checks and blank trimming.
 */
#pragma once

#include <string>
#include <string_view>

// ASCII-only character classes of the HTTP grammar (RFC 9110), independent of the C locale.
namespace tw::http::detail {

// Only A-Z change; bytes over 0x7F pass through untouched, so UTF-8 bytes are never folded.
constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = toLower(c);
    return lower;
}

// Texts of unequal length fail at once; otherwise the bytes are compared after folding, so
// "Content-Type" equals "content-type".
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    }
    return true;
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isHexDigit(char c) {
    return isDigit(c) || (toLower(c) >= 'a' && toLower(c) <= 'f');
}

// tchar: the characters of a token (method, header name, media type, parameter name).
constexpr bool isTokenChar(char c) {
    if (isDigit(c) || isAlpha(c))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

inline bool isToken(std::string_view text) {
    // An empty text is not a token, so an empty method or header name is refused.
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips only spaces and tabs, the HTTP blanks; CR and LF are kept.
inline std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tw::http::detail
