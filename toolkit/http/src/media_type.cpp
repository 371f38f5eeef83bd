/*
 * Parses a Content-Type value into a MediaType. parseMediaType moves one Reader cursor over the
 * trimmed text: first a type/subtype pair of tokens, then any number of ";"-separated parameters
 * whose values are tokens or quoted strings. Every syntax error throws FormatError through
 * malformed.
 */
#include "media_type.h"

#include "ascii.h"
#include "tw/errors.h"

namespace tw::http::detail {

namespace {

[[noreturn]] void malformed(std::string_view reason) {
    throw FormatError("malformed Content-Type: " + std::string(reason));
}

// A cursor over a view it does not own. peek reads text_[pos_], so callers must check !atEnd()
// first.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    char peek() const { return text_[pos_]; }
    void skipBlanks() {
        while (!atEnd() && isBlank(peek()))
            ++pos_;
    }
    bool take(char c) {
        if (atEnd() || peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // Consumes the longest run of token characters, which may be empty; callers treat an empty
    // result as missing.
    std::string_view token() {
        std::size_t start = pos_;
        while (!atEnd() && isTokenChar(peek()))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // After the opening quote: qdtext and quoted-pairs up to the closing quote.
    std::string quotedRest() {
        std::string value;
        while (!atEnd()) {
            auto c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"')
                return value;
            // A backslash escapes the next character, which is kept without the backslash. A
            // backslash as the last character ends the loop, and the string is then reported as
            // unterminated.
            if (c == '\\') {
                if (atEnd())
                    break;
                c = static_cast<unsigned char>(text_[pos_++]);
                if (!isQuotable(c))
                    malformed("invalid character in a quoted string");
            } else if (!isQuotable(c) || c == '"') {
                malformed("invalid character in a quoted string");
            }
            value.push_back(static_cast<char>(c));
        }
        malformed("unterminated quoted string");
    }

private:
    // HTAB, SP, VCHAR and obs-text: what qdtext and a quoted-pair may hold.
    static bool isQuotable(unsigned char c) { return c == '\t' || c == ' ' || (c >= 0x21 && c != 0x7F); }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// A linear search with exact comparison, so the name passed in must already be lower case; with
// duplicate names the first wins. The view points into this object's storage.
std::optional<std::string_view> MediaType::parameter(std::string_view name) const {
    for (const auto& [key, value] : parameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

MediaType parseMediaType(std::string_view value) {
    // Example: ' Text/HTML ; Charset="utf-8" ' yields type text, subtype html and the parameter
    // (charset, utf-8).
    Reader reader(trimBlanks(value));
    MediaType media;
    std::string_view type = reader.token();
    if (type.empty() || !reader.take('/'))
        malformed("expected type/subtype");
    std::string_view subtype = reader.token();
    if (subtype.empty())
        malformed("expected type/subtype");
    media.type = lowerCase(type);
    media.subtype = lowerCase(subtype);

    while (true) {
        reader.skipBlanks();
        if (reader.atEnd())
            return media;
        if (!reader.take(';'))
            malformed("unexpected character after the media type or a parameter");
        reader.skipBlanks();
        // RFC 9110 allows empty parameters ("text/plain;;charset=utf-8", a trailing ";").
        if (reader.atEnd() || reader.peek() == ';')
            continue;
        std::string_view name = reader.token();
        if (name.empty())
            malformed("expected a parameter name");
        if (!reader.take('='))
            malformed("expected \"=\" after a parameter name");
        std::string parameterValue;
        if (reader.take('"')) {
            parameterValue = reader.quotedRest();
        } else {
            parameterValue = reader.token();
            if (parameterValue.empty())
                malformed("expected a parameter value");
        }
        // Only the name is lower-cased; a token value keeps its case, and all duplicate names are
        // kept.
        media.parameters.emplace_back(lowerCase(name), std::move(parameterValue));
    }
}

} // namespace tw::http::detail
