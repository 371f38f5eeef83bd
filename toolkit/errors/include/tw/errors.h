#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tw {

// The app's own failure: it carries nothing but its message. Its text is "Exception: " followed by
// the message, and the screens that show a failure strip that prefix again.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string message_;
    std::string text_;
};

// A value that is not of the type its reader requires, such as a number where a text must stand.
class TypeError : public std::exception {
public:
    explicit TypeError(std::string detail);

    // "Type error: expected <expected> for <where>, found <found>".
    static TypeError unexpected(std::string_view expected, std::string_view found, std::string_view where);

    const std::string& detail() const noexcept { return detail_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string detail_;
    std::string text_;
};

// Input that is not well formed: bytes invalid in their charset, malformed JSON, a bad header value.
class FormatError : public std::exception {
public:
    explicit FormatError(std::string detail);

    const std::string& detail() const noexcept { return detail_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string detail_;
    std::string text_;
};

} // namespace tw
