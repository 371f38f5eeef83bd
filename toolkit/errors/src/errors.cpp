/*
 * Builds each error's what() text once, at construction, from a fixed kind prefix plus the message
 * or detail, and keeps it as a member.
 */
#include "tw/errors.h"

namespace tw {

// text_ reads message_, not the moved-from parameter; this works only because message_ is declared
// before text_.
Exception::Exception(std::string message) : message_(std::move(message)), text_("Exception: " + message_) {}

TypeError::TypeError(std::string detail) : detail_(std::move(detail)), text_("Type error: " + detail_) {}

TypeError TypeError::unexpected(std::string_view expected, std::string_view found, std::string_view where) {
    std::string detail = "expected ";
    detail.append(expected).append(" for ").append(where).append(", found ").append(found);
    return TypeError(std::move(detail));
}

FormatError::FormatError(std::string detail) : detail_(std::move(detail)), text_("Format error: " + detail_) {}

} // namespace tw
