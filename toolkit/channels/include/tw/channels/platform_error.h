#pragma once

#include <exception>
#include <string>

namespace tw {

// A channel call's error reply, raised on the app side: the code and message the native side (or
// the engine) gave. Its text is "PlatformError(<code>): <message>".
class PlatformError : public std::exception {
public:
    PlatformError(std::string code, std::string message);

    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string code_;
    std::string message_;
    std::string text_;
};

} // namespace tw
