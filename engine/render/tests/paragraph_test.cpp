// Paragraph layout through the C API: breaking, limits, spacing, alignment and metrics.

#include "test_support.h"

#include <cmath>

namespace tw::render::testing {
namespace {

using scenes::layout;
using scenes::metricsOf;
using scenes::TextOptions;

// Fills in struct_size before the call, as the C API's structs expect; a failed lookup is recorded
// by EXPECT but the zeroed struct is still returned, so later checks see zeros instead of the test
// stopping.
tw_line_metrics lineOf(const tw_paragraph* p, uint32_t i) {
    tw_line_metrics l{};
    l.struct_size = sizeof l;
    EXPECT_EQ(tw_paragraph_get_line(p, i, &l), TW_RENDER_OK) << tw_render_last_error();
    return l;
}

// Laying out at INFINITY means no width-driven wrapping, so the metrics width is the natural width
// of the text's longest line; the temporary paragraph is released at the end of the statement,
// after its width has been copied out.
float widthOf(const std::string& s, const TextOptions& options = {}) {
    return metricsOf(layout(s, options, INFINITY).get()).width;
}

class ParagraphTest : public RenderTest {};

TEST_F(ParagraphTest, BreaksAtSpacesAndKeepsTrailingSpacesOutOfTheWidth) {
    const float two = widthOf("Events zu");
    auto p = layout("Events zu Hause", {}, two + 1);
    tw_paragraph_metrics m = metricsOf(p.get());
    ASSERT_EQ(m.line_count, 2u);
    EXPECT_FLOAT_EQ(lineOf(p.get(), 0).width, two);
    EXPECT_EQ(lineOf(p.get(), 0).start_byte, 0u);
    // "Events zu " is 10 bytes, so the second line covers bytes 10 to 15.
    EXPECT_EQ(lineOf(p.get(), 1).start_byte, 10u); // "Hause" starts after the space
    EXPECT_EQ(lineOf(p.get(), 1).end_byte, 15u);
    // With a finite limit the paragraph takes the full given width, not that of its longest line.
    EXPECT_FLOAT_EQ(m.width, two + 1);
    EXPECT_FALSE(m.did_exceed_max_lines);
}

// Empty text is one empty line, a trailing newline opens one more line, and "\r\n" is a single
// break; every case, even the empty one, still has a positive height.
TEST_F(ParagraphTest, HardBreaksEmptyTextAndTrailingNewline) {
    struct Case {
        const char* text;
        uint32_t lines;
    } cases[] = {{"", 1}, {"a", 1}, {"a\nb", 2}, {"a\n", 2}, {"\n\n", 3}, {"a\r\nb", 2}};
    for (const Case& c : cases) {
        auto p = layout(c.text, {}, INFINITY);
        tw_paragraph_metrics m = metricsOf(p.get());
        EXPECT_EQ(m.line_count, c.lines) << c.text;
        EXPECT_GT(m.height, 0) << c.text;
    }
    EXPECT_EQ(metricsOf(layout("", {}, INFINITY).get()).width, 0.0f);
}

// Twelve W at 14 px cannot fit in 40, so the word is split into several lines each within the
// limit (1e-3 for float error), while the minimum intrinsic width stays the unbreakable word's
// full width.
TEST_F(ParagraphTest, AWordWiderThanTheLineBreaksBetweenCharacters) {
    auto p = layout("WWWWWWWWWWWW", {.size = 14}, 40);
    tw_paragraph_metrics m = metricsOf(p.get());
    EXPECT_GT(m.line_count, 2u);
    for (uint32_t i = 0; i < m.line_count; ++i)
        EXPECT_LE(lineOf(p.get(), i).width, 40.0f + 1e-3f);
    EXPECT_GT(m.min_intrinsic_width, 40.0f);
}

// The body must need more than two lines at 180, otherwise the limit below would cut nothing.
TEST_F(ParagraphTest, LineLimitCutsAndEndsInAnEllipsis) {
    const std::string body =
        "Morgen 18° und sonnig, am Nachmittag leichte Bewölkung, gegen Abend Schauer möglich.";
    auto full = layout(body, {.size = 12}, 180);
    ASSERT_GT(metricsOf(full.get()).line_count, 2u);

    auto cut = layout(body, {.size = 12, .maxLines = 2, .ellipsis = true}, 180);
    tw_paragraph_metrics m = metricsOf(cut.get());
    EXPECT_EQ(m.line_count, 2u);
    EXPECT_TRUE(m.did_exceed_max_lines);
    EXPECT_LE(lineOf(cut.get(), 1).width, 180.0f + 1e-3f);
    // The last line starts where the wrapped one did and is cut to leave room for the ellipsis.
    EXPECT_EQ(lineOf(cut.get(), 1).start_byte, lineOf(full.get(), 1).start_byte);
    // The cut line still keeps more than ten bytes of text before the ellipsis.
    EXPECT_GT(lineOf(cut.get(), 1).end_byte, lineOf(cut.get(), 1).start_byte + 10);

    // Without an ellipsis the second line ends exactly where it did unlimited; the rest is simply
    // dropped.
    auto noEllipsis = layout(body, {.size = 12, .maxLines = 2}, 180);
    EXPECT_TRUE(metricsOf(noEllipsis.get()).did_exceed_max_lines);
    EXPECT_EQ(lineOf(noEllipsis.get(), 1).end_byte, lineOf(full.get(), 1).end_byte);

    auto fits = layout("Kurz", {.size = 12, .maxLines = 2, .ellipsis = true}, 180);
    EXPECT_FALSE(metricsOf(fits.get()).did_exceed_max_lines);

    // A one-line title: cut with an ellipsis within its width, never wrapped.
    auto title = layout("Unbekannter Typ mit einem sehr langen Titel",
                        {.size = 13, .weight = 600, .maxLines = 1, .ellipsis = true}, 120);
    EXPECT_EQ(metricsOf(title.get()).line_count, 1u);
    EXPECT_LE(lineOf(title.get(), 0).width, 120.0f + 1e-3f);
    // Over 100 of 120 units shows the title is filled up to its width rather than cut short.
    EXPECT_GT(lineOf(title.get(), 0).width, 100.0f);
}

// Six characters at 10 each add exactly 60, so spacing follows the last character too.
TEST_F(ParagraphTest, LetterSpacingIsAddedAfterEveryCharacter) {
    EXPECT_NEAR(widthOf("000000", {.size = 30, .weight = 700, .letterSpacing = 10}),
                widthOf("000000", {.size = 30, .weight = 700}) + 60, 1e-3);
}

// Half a unit of margin makes sure the pair is measurably narrower than its letters measured
// apart.
TEST_F(ParagraphTest, KerningTightensPairs) {
    EXPECT_LT(widthOf("AV", {.size = 40}), widthOf("A", {.size = 40}) + widthOf("V", {.size = 40}) - 0.5f);
}

// 13 × 1.5 = 19.5 per line: three lines give 58.5, the second starts at 19.5, and its ascent plus
// descent fill that box exactly.
TEST_F(ParagraphTest, LineHeightFactorSetsTheLineBox) {
    auto p = layout("a\nb\nc", {.size = 13, .lineHeight = 1.5f}, INFINITY);
    tw_paragraph_metrics m = metricsOf(p.get());
    EXPECT_FLOAT_EQ(m.height, 3 * 19.5f);
    tw_line_metrics second = lineOf(p.get(), 1);
    EXPECT_FLOAT_EQ(second.top, 19.5f);
    EXPECT_FLOAT_EQ(second.ascent + second.descent, 19.5f);
    EXPECT_FLOAT_EQ(m.alphabetic_baseline, lineOf(p.get(), 0).baseline);

    auto natural = layout("a", {.size = 13}, INFINITY);
    // Without a factor the line box comes from the font and exceeds the 13 px size.
    EXPECT_GT(metricsOf(natural.get()).height, 13.0f); // the font's own line is taller than its em
}

// Expected left offsets within 200: 0, the centred (200 − w) / 2, and the right-aligned 200 − w.
TEST_F(ParagraphTest, AlignmentPlacesEachLineWithinTheWidth) {
    const float w = widthOf("Kein iPhone");
    struct Case {
        tw_text_align align;
        float left;
    } cases[] = {
        {TW_TEXT_ALIGN_LEFT, 0}, {TW_TEXT_ALIGN_CENTER, (200 - w) / 2}, {TW_TEXT_ALIGN_RIGHT, 200 - w}};
    for (const Case& c : cases) {
        auto p = layout("Kein iPhone", {.align = c.align}, 200);
        EXPECT_NEAR(lineOf(p.get(), 0).left, c.left, 1e-3) << c.align;
    }
    // Without a width limit the paragraph is as wide as its longest line.
    auto p = layout("a\nlonger line", {.align = TW_TEXT_ALIGN_CENTER}, INFINITY);
    tw_paragraph_metrics m = metricsOf(p.get());
    EXPECT_FLOAT_EQ(m.width, m.longest_line);
    EXPECT_GT(lineOf(p.get(), 0).left, 0);
}

// Maximum intrinsic width equals the unlimited width, and minimum equals the widest word; relaying
// out at exactly the measured maximum must still give one line.
TEST_F(ParagraphTest, IntrinsicWidthsAndRelayoutAtTheMeasuredWidth) {
    const std::string text = "Mit iPhone verbinden";
    tw_paragraph_metrics m = metricsOf(layout(text, {.size = 13}, INFINITY).get());
    EXPECT_FLOAT_EQ(m.max_intrinsic_width, m.width);
    EXPECT_FLOAT_EQ(m.min_intrinsic_width, widthOf("verbinden", {.size = 13}));
    // A row that sizes a label to its measured width must not see it wrap.
    EXPECT_EQ(metricsOf(layout(text, {.size = 13}, m.max_intrinsic_width).get()).line_count, 1u);
}

// Ö is 2 bytes, each space 1, the arrow 3 and the ellipsis 3, so the line ends at byte 10.
TEST_F(ParagraphTest, Utf8UmlautsArrowsAndInvalidBytes) {
    auto p = layout("Ö → …", {}, INFINITY);
    EXPECT_EQ(lineOf(p.get(), 0).end_byte, 2u + 1 + 3 + 1 + 3);
    EXPECT_GT(metricsOf(p.get()).width, widthOf("Ö  "));
    // Each invalid byte shows as one replacement character: never dropped, never a crash.
    const std::string invalid[] = {"a\xFF"
                                   "b",
                                   "a\xC3",
                                   "\xE2\x86",
                                   "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80",
                                   "\xC0\xAF"};
    // Each malformed sequence must still produce visible width, more than half an "a".
    for (const std::string& s : invalid)
        EXPECT_GT(widthOf(s), widthOf("a") * 0.5f) << s.size();
    // The stray byte adds width to "ab", so it is drawn as a character, not skipped.
    EXPECT_GT(widthOf("a\xFF"
                      "b"),
              widthOf("ab"));
}

} // namespace
} // namespace tw::render::testing
