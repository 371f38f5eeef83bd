/*
 * Validates the text and identity arguments that exports.cpp copies in from the C ABI. isUtf8
 * walks a byte string one encoded character at a time. checkIdentity answers an empty string when
 * an Identity has the required form, otherwise a sentence naming the field that does not.
 */
#include "backend.h"

namespace tw::toast_service {

bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the sequence length: 0xC3 has top bits 110, so its length is 2.
        // Continuation bytes (10xxxxxx) and bytes from 0xF8 up give 0 and fail.
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // Keeps only the lead's payload bits. For length 2 the mask is 0x7F >> 2 = 0x1F, so 0xC3
        // gives 3, and a following 0xA9 makes (3 << 6) | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string checkIdentity(const Identity& identity) {
    if (identity.displayName.empty())
        return "The display name is empty";
    // The system takes at most 128 characters, without spaces.
    const auto& id = identity.appUserModelId;
    if (id.empty() || id.size() > 128 || id.find(' ') != std::string::npos)
        return "The application user model id must have 1 to 128 characters and no spaces";
    const auto& guid = identity.activatorGuid;
    bool canonical = guid.size() == 36;
    // Only lower-case hex digits pass, so an upper-case GUID is refused. The size test comes
    // first, so the loop runs only over exactly 36 characters.
    for (size_t i = 0; canonical && i < guid.size(); ++i) {
        char c = guid[i];
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        canonical = hyphen ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
    if (!canonical)
        return "The activator GUID is not in the form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    // An absent icon path is accepted, but a present and empty one is refused.
    if (identity.iconPath && identity.iconPath->empty())
        return "The icon path is empty";
    return {};
}

} // namespace tw::toast_service
