/*
 * Tests decodeBodyText, which returns a response body as UTF-8 text according to the charset its
 * Content-Type names. Table-driven cases check which media types and charset spellings are taken
 * as UTF-8, Latin-1 or US-ASCII, and that anything else falls back to Latin-1. Further cases check
 * how the Content-Type is parsed. They also check the exact FormatError messages for a malformed
 * header and for a body that is invalid in its charset.
 */
#include "expect_error.h"
#include "tw/errors.h"
#include "tw/http/body_text.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using tw::http::decodeBodyText;
using tw::http::Response;

// nullopt adds no Content-Type at all, unlike an empty string, which is a malformed header (see
// FormatErrorsSayWhatIsWrong).
Response withContentType(std::optional<std::string> contentType, std::string body) {
    Response response;
    response.status = 400;
    if (contentType)
        response.headers.push_back({"Content-Type", *contentType});
    response.body = std::move(body);
    return response;
}

const std::string kUtf8Error = "{\"error\":\"Ung\xC3\xBCltiger Code\"}"; // "Ungültiger Code" in UTF-8
const std::string kLatin1Error = "{\"error\":\"Ung\xFCltiger Code\"}";   // the same in ISO-8859-1
// What decoding kUtf8Error as Latin-1 yields: each byte at or above 0x80 becomes two UTF-8 bytes.
const std::string kUtf8AsLatin1 =
    "{\"error\":\"Ung\xC3\x83\xC2\xBCltiger Code\"}"; // UTF-8 bytes read as Latin-1

// A row gives the Content-Type (nullopt for none), the raw body and the text decodeBodyText must
// return; the references let rows share the constants above without copies.
struct Case {
    std::optional<std::string> contentType;
    const std::string& body;
    const std::string& text;
};

TEST(BodyText, ReadsTheCharsetTheContentTypeNames) {
    // A row turning kLatin1Error into kUtf8Error shows Latin-1 was chosen and converted; a row
    // turning kUtf8Error into kUtf8AsLatin1 shows the charset was not taken as UTF-8.
    const Case cases[] = {
        // JSON without a charset is UTF-8; so are the +json types.
        {"application/json", kUtf8Error, kUtf8Error},
        {"Application/JSON", kUtf8Error, kUtf8Error},
        {"application/problem+json", kUtf8Error, kUtf8Error},
        {"text/json", kUtf8Error, kUtf8Error},
        // A charset naming UTF-8, in any case and quoted.
        {"application/json; charset=utf-8", kUtf8Error, kUtf8Error},
        {"text/html;charset=\"UTF-8\"", kUtf8Error, kUtf8Error},
        {"text/plain ; CHARSET=csUTF8 ; format=flowed", kUtf8Error, kUtf8Error},
        // Latin-1 and its registered aliases.
        {"application/json; charset=iso-8859-1", kLatin1Error, kUtf8Error},
        // ":" is no token character: this alias can only stand quoted.
        {"application/json; charset=\"ISO_8859-1:1987\"", kLatin1Error, kUtf8Error},
        {"application/json; charset=latin1", kLatin1Error, kUtf8Error},
        {"application/json; charset=\"l1\"", kLatin1Error, kUtf8Error},
        {"application/json; charset=CP819", kLatin1Error, kUtf8Error},
        // Everything else is Latin-1: no Content-Type, a non-JSON type, an unknown charset.
        {std::nullopt, kLatin1Error, kUtf8Error},
        {std::nullopt, kUtf8Error, kUtf8AsLatin1},
        {"text/html", kUtf8Error, kUtf8AsLatin1},
        {"application/octet-stream", kLatin1Error, kUtf8Error},
        {"application/json; charset=windows-1252", kLatin1Error, kUtf8Error},
        {"application/json; charset=utf8", kUtf8Error, kUtf8AsLatin1},
        {"application/jsonx", kUtf8Error, kUtf8AsLatin1},
        // US-ASCII passes ASCII through.
        {"application/json; charset=us-ascii", "{\"error\":\"Unknown\"}", "{\"error\":\"Unknown\"}"},
        {"text/plain; charset=ASCII", "plain", "plain"},
        {"text/plain; charset=ANSI_X3.4-1968", "plain", "plain"},
        // RFC 9110 allows empty parameters and blanks around the semicolons.
        {"  application/json ;; ", kUtf8Error, kUtf8Error},
        {"application/json; a=\"x\\\"y;charset=latin1\"", kUtf8Error, kUtf8Error},
    };
    for (const Case& c : cases) {
        // Names the row, or "(none)" for a missing header, in any failure message.
        SCOPED_TRACE(c.contentType.value_or("(none)"));
        // An unexpected FormatError becomes a failure that shows its message, and the remaining
        // rows still run.
        try {
            EXPECT_EQ(decodeBodyText(withContentType(c.contentType, c.body)), c.text);
        } catch (const tw::FormatError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(BodyText, HeaderNameIsCaseInsensitive) {
    Response response;
    // The header name is matched ignoring case, as the lookup must find "content-TYPE".
    response.headers = {{"content-TYPE", "application/json"}};
    response.body = kUtf8Error;
    EXPECT_EQ(decodeBodyText(response), kUtf8Error);
}

TEST(BodyText, FormatErrorsSayWhatIsWrong) {
    // Each message names the offending byte and its zero-based offset; "ab\xC3", for example, is
    // reported at offset 2, after the two ASCII bytes. UTF-8 checking applies under
    // application/json; the last row fails under US-ASCII at its first non-ASCII byte, offset 2.
    const std::pair<Response, const char*> cases[] = {
        {withContentType("", "{}"), "Format error: malformed Content-Type: expected type/subtype"},
        {withContentType("json", "{}"), "Format error: malformed Content-Type: expected type/subtype"},
        {withContentType("application/", "{}"),
         "Format error: malformed Content-Type: expected type/subtype"},
        {withContentType("application /json", "{}"),
         "Format error: malformed Content-Type: expected type/subtype"},
        {withContentType("application/json charset=utf-8", "{}"),
         "Format error: malformed Content-Type: unexpected character after the media type or a parameter"},
        {withContentType("application/json; charset", "{}"),
         "Format error: malformed Content-Type: expected \"=\" after a parameter name"},
        {withContentType("application/json; charset = utf-8", "{}"),
         "Format error: malformed Content-Type: expected \"=\" after a parameter name"},
        {withContentType("application/json; charset=", "{}"),
         "Format error: malformed Content-Type: expected a parameter value"},
        {withContentType("application/json; =utf-8", "{}"),
         "Format error: malformed Content-Type: expected a parameter name"},
        {withContentType("application/json; charset=\"utf-8", "{}"),
         "Format error: malformed Content-Type: unterminated quoted string"},
        {withContentType("application/json; charset=\"utf\x01\"", "{}"),
         "Format error: malformed Content-Type: invalid character in a quoted string"},
        {withContentType("application/json", "{\"e\":\"\xFC\"}"),
         "Format error: the response body is not valid UTF-8 (byte 0xFC at offset 6)"},
        {withContentType("application/json", "ab\xC3"),
         "Format error: the response body is not valid UTF-8 (byte 0xC3 at offset 2)"},
        {withContentType("application/json", "\xC0\xAF"),
         "Format error: the response body is not valid UTF-8 (byte 0xC0 at offset 0)"},
        {withContentType("application/json", "x\xED\xA0\x80"),
         "Format error: the response body is not valid UTF-8 (byte 0xED at offset 1)"},
        {withContentType("application/json", "\xF4\x90\x80\x80"),
         "Format error: the response body is not valid UTF-8 (byte 0xF4 at offset 0)"},
        {withContentType("text/plain; charset=us-ascii", "Gr\xC3\xBC\xC3\x9F"),
         "Format error: the response body is not valid US-ASCII (byte 0xC3 at offset 2)"},
    };
    for (const auto& [response, message] : cases) {
        // Traces by the expected message, since the Content-Type alone does not tell the body
        // cases apart.
        SCOPED_TRACE(message);
        tw::http::testserver::expectError<tw::FormatError>([&] { decodeBodyText(response); }, message);
    }
}

TEST(BodyText, TwoContentTypesAreMalformed) {
    Response response;
    // Two Content-Type headers, even differing only in name case, are rejected rather than one
    // being picked.
    response.headers = {{"Content-Type", "application/json"}, {"content-type", "text/html"}};
    EXPECT_THROW(decodeBodyText(response), tw::FormatError);
}

TEST(BodyText, ValidUtf8OfEveryLengthPasses) {
    // Valid sequences of one to four bytes must come back byte for byte.
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBB\xBF\xF4\x8F\xBF\xBF";
    EXPECT_EQ(decodeBodyText(withContentType("application/json", text)), text);
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    // With no Content-Type the 256 bytes are read as Latin-1: the 128 below 0x80 stay single and
    // the other 128 become two bytes each, 384 in all; the last byte, 0xFF, ends as C3 BF.
    std::string decoded = decodeBodyText(withContentType(std::nullopt, allBytes));
    EXPECT_EQ(decoded.size(), 128u + 2 * 128u);
    EXPECT_EQ(decoded.substr(decoded.size() - 2), "\xC3\xBF");
}

} // namespace
