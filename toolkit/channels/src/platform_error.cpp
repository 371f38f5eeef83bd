/*
 * Builds what()'s text once: code "no_handler" and message "m" give "PlatformError(no_handler):
 * m".
 */
#include "tw/channels/platform_error.h"

namespace tw {

PlatformError::PlatformError(std::string code, std::string message)
    : code_(std::move(code)), message_(std::move(message)),
      text_("PlatformError(" + code_ + "): " + message_) {}

} // namespace tw
