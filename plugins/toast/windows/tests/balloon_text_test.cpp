/*
 * Tests fieldText, which turns UTF-8 into a wide string sized for a fixed balloon field that
 * includes its terminating zero, cutting long text with an ellipsis and never splitting a
 * surrogate pair.
 */
#include "balloon_text.h"

#include <gtest/gtest.h>

namespace {

using tw::toast_service::fieldText;

TEST(BalloonText, LongTextsAreCutAtACharacterBoundary) {
    struct Case {
        std::string utf8;
        size_t capacity;
        std::wstring expected;
    };
    // Capacity counts the zero: 7 leaves six units, so "abcdefg" keeps five letters plus the
    // ellipsis; an embedded zero ends the text.
    const Case cases[] = {
        {"Grüße", 64, L"Grüße"},
        {"", 64, L""},
        {"abcdef", 7, L"abcdef"},                   // exactly fits with its zero
        {"abcdefg", 7, L"abcde\u2026"},             // one too many
        {"ab\xF0\x9F\x91\x8B", 5, L"ab\U0001F44B"}, // a surrogate pair that fits
        {"ab\xF0\x9F\x91\x8Bxy", 5, L"ab\u2026"},   // the pair is not split
        {"abc\xF0\x9F\x91\x8B", 5, L"abc\u2026"},
        {std::string("before\0after", 12), 64, L"before"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldText(c.utf8, c.capacity), c.expected) << c.utf8;
}

TEST(BalloonText, TheFieldSizesOfTheBalloonAreHonoured) {
    std::string umlauts;
    for (int i = 0; i < 300; ++i)
        umlauts += "ä";
    auto title = fieldText(umlauts, 64);
    auto body = fieldText(umlauts, 256);
    // Each "ä" is one UTF-16 unit, so a 64-unit title holds 62 of them plus the ellipsis, 63 units
    // before the zero.
    EXPECT_EQ(title.size(), 63u);
    EXPECT_EQ(body.size(), 255u);
    EXPECT_EQ(title.back(), L'\u2026');
    EXPECT_EQ(title.substr(0, 3), L"äää");
}

} // namespace
