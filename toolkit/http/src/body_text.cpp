/*
 * Decodes a response body into UTF-8 text. charsetOf picks the charset from the single
 * Content-Type field. decodeBodyText then checks a UTF-8 or US-ASCII body and returns it
 * unchanged, or widens each ISO-8859-1 byte into UTF-8. Any invalid byte goes to invalidByte,
 * which throws FormatError naming the charset, the byte and its offset.
 */
#include "tw/http/body_text.h"

#include "ascii.h"
#include "media_type.h"
#include "tw/errors.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tw::http {

namespace {

enum class Charset { Utf8, Latin1, Ascii };

// The IANA character-set registry's names and aliases of the three charsets we read (lower case),
// plus "ascii", which servers send although the registry lists it nowhere.
constexpr std::array<std::string_view, 2> kUtf8Names{"utf-8", "csutf8"};
constexpr std::array<std::string_view, 9> kLatin1Names{"iso-8859-1", "iso_8859-1:1987", "iso-ir-100",
                                                       "iso_8859-1", "latin1",          "l1",
                                                       "ibm819",     "cp819",           "csisolatin1"};
constexpr std::array<std::string_view, 11> kAsciiNames{
    "us-ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso_646.irv:1991", "iso646-us", "us",
    "ibm367",   "cp367",    "csascii",        "ascii"};

// Matches exactly, so the caller must lower-case the name first.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// JSON types as the WHATWG MIME Sniffing standard defines them.
bool isJson(const detail::MediaType& media) {
    if (media.subtype == "json")
        return media.type == "application" || media.type == "text";
    // The length check needs at least one character before "+json", so a subtype of just "+json"
    // is not JSON.
    return media.subtype.size() > 5 && media.subtype.ends_with("+json");
}

Charset charsetOf(const Response& response) {
    std::optional<std::string_view> contentType;
    for (const Header& header : response.headers) {
        if (!headerNameEquals(header.name, "Content-Type"))
            continue;
        // A second Content-Type field throws even when both values agree.
        if (contentType)
            throw FormatError("malformed Content-Type: more than one Content-Type field");
        contentType = header.value;
    }
    if (!contentType)
        return Charset::Latin1;
    detail::MediaType media = detail::parseMediaType(*contentType);
    std::optional<std::string_view> charset = media.parameter("charset");
    if (!charset)
        return isJson(media) ? Charset::Utf8 : Charset::Latin1;
    // The name is lower-cased before lookup, so "UTF-8" matches; a name in neither list, such as
    // "windows-1252", falls back to ISO-8859-1.
    std::string name = detail::lowerCase(*charset);
    if (among(kUtf8Names, name))
        return Charset::Utf8;
    if (among(kAsciiNames, name))
        return Charset::Ascii;
    return Charset::Latin1;
}

[[noreturn]] void invalidByte(std::string_view charset, const std::string& body, std::size_t offset) {
    char where[64];
    // Gives, for example, "the response body is not valid UTF-8 (byte 0xC0 at offset 12)".
    std::snprintf(where, sizeof where, " (byte 0x%02X at offset %zu)",
                  static_cast<unsigned char>(body[offset]), offset);
    throw FormatError("the response body is not valid " + std::string(charset) + where);
}

// Offset of the first byte that does not start a well-formed UTF-8 sequence (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or npos.
std::size_t firstInvalidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t length;
        // low and high bound only the first continuation byte; every later one must be in
        // 0x80-0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // After E0 the next byte must be A0 or more, which rules out overlong three-byte
            // forms; after ED it stops at 9F, which rules out surrogates.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            // After F0 the next byte must be 90 or more, which rules out overlong four-byte forms;
            // after F4 it stops at 8F, which keeps values at or below U+10FFFF.
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Reached for a stray continuation byte and for C0, C1 and F5-FF, which never start a
            // valid sequence.
            return i;
        }
        // A sequence cut short by the end of the body reports the offset of its lead byte.
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return std::string::npos;
}

} // namespace

std::string decodeBodyText(const Response& response) {
    const std::string& body = response.body;
    switch (charsetOf(response)) {
    case Charset::Utf8:
        if (std::size_t bad = firstInvalidUtf8(body); bad != std::string::npos)
            invalidByte("UTF-8", body, bad);
        return body;
    case Charset::Ascii:
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (static_cast<unsigned char>(body[i]) > 0x7F)
                invalidByte("US-ASCII", body, i);
        }
        return body;
    case Charset::Latin1:
        break;
    }
    std::string text;
    // Reserves an extra eighth as a guess at how many bytes will need two.
    text.reserve(body.size() + body.size() / 8);
    for (char c : body) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text.push_back(c);
        } else {
            // Bytes 0x80-0xFF map to U+0080-U+00FF: 0xE9 becomes 0xC0|3 = 0xC3, then 0x80|0x29 =
            // 0xA9.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

} // namespace tw::http
