/*
 * Decodes UTF-8 in one pass into code points, each with the byte offset where it starts. A bad
 * lead byte or an invalid sequence yields U+FFFD and moves on by one byte only.
 */
#include "utf8.h"

namespace tw::render {

std::vector<DecodedChar> decodeUtf8(std::string_view text) {
    std::vector<DecodedChar> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        // Continuation bytes to expect; 4 marks a stray continuation byte or a lead of 0xF8 or
        // above, which stays U+FFFD.
        size_t need = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (need == 0) {
            cp = c;
        } else if (need < 4) {
            uint32_t v = c & (0x3F >> need);
            size_t k = 1;
            for (; k <= need && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k)
                v = (v << 6) | (s[i + k] & 0x3F);
            static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            // Rejects truncated, overlong, out-of-range and surrogate values; e.g. C0 80 decodes
            // to 0, below 0x80, so it is refused.
            if (k == need + 1 && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                len = need + 1;
            }
        }
        out.push_back({cp, uint32_t(i)});
        i += len;
    }
    return out;
}

} // namespace tw::render
