// The event row: the relative time at its boundaries, the type styles, the row's parts, and
// golden images of each kind of row at 1x and 2x.
#include "tw/backend/value.h"
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/material_app.h"
#include "tw/ui/text.h"
#include "views/home_view.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono;
using namespace tw::ui;
using tidewink::HookEvent;
using tw::testing::WidgetTester;

// 2024-05-01T12:30:00Z, the rows' present moment.
const HookEvent::TimePoint kNow{microseconds(1714566600LL * 1'000'000)};

// Fixture that points tidewink::detail's wall clock at a function returning kNow before each test,
// so every relative time a row prints is measured from that one instant.
class FixedClock : public ::testing::Test {
protected:
    void SetUp() override {
        tidewink::detail::setWallClock([] { return kNow; });
    }
    // gtest runs TearDown even after a failed assertion, so the clock override is cleared with an
    // empty function whatever the test's outcome.
    void TearDown() override { tidewink::detail::setWallClock({}); }
};

// Builds an event the way a stored document arrives: the microsecond time point is split into
// whole seconds and a nanosecond remainder for Timestamp, then parsed by fromFirestore. For kNow -
// minutes(5) the count is 1714566300000000, giving 1714566300 seconds and 0 nanoseconds.
HookEvent event(std::string type, std::string title, std::string body, HookEvent::TimePoint at) {
    const int64_t us = at.time_since_epoch().count();
    tw::backend::Map fields{
        {"type", std::move(type)},
        {"title", std::move(title)},
        {"body", std::move(body)},
        {"timestamp", tw::backend::Timestamp(us / 1'000'000, int32_t(us % 1'000'000) * 1000)}};
    // Every row gets the document id "e"; no test here reads it.
    return HookEvent::fromFirestore(tw::backend::Document{"e", fields});
}

using FormatTime = FixedClock;

// Each case is an age before kNow, and every unit cuts toward zero: 59,999,999 µs is still under a
// minute and prints "Jetzt", and 47h59m prints "1d". Days never roll into a larger unit, so 24 *
// 365 * 300 hours prints 109500 days. Any time after kNow, from one microsecond to a thousand
// years ahead, prints "Jetzt".
TEST_F(FormatTime, CutsTowardZeroAtEachUnitAndCallsTheFutureNow) {
    struct Case {
        microseconds age;
        const char* text;
    };
    const Case cases[] = {
        {milliseconds(0), "Jetzt"},
        {milliseconds(59'900), "Jetzt"},
        {microseconds(59'999'999), "Jetzt"},
        {seconds(60), "1m"},
        {minutes(59) + seconds(59), "59m"},
        {hours(1), "1h"},
        {hours(23) + minutes(59), "23h"},
        {hours(24), "1d"},
        {hours(47) + minutes(59), "1d"},
        {hours(24 * 400), "400d"},
        {hours(24 * 365 * 300), "109500d"},
        {microseconds(-1), "Jetzt"},
        {-seconds(90), "Jetzt"},
        {-hours(24 * 365 * 1000), "Jetzt"},
    };
    // The age in microseconds goes into the failure message to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(tidewink::detail::formatEventTime(kNow - c.age), c.text) << c.age.count() << " us old";
}

// Fixture that draws one row at a time into a 360 by 80 tester. The row sits in a content-sized
// column aligned to the top left, so its edges meet the view's left and top edges and its parts
// can be checked against fixed numbers.
class EventTileTest : public FixedClock {
protected:
    // Each call pumps a new tree into the same tester and replaces the previous row, so one test
    // can show several rows in turn.
    void show(const HookEvent& e, TextDirection direction = TextDirection::ltr) {
        tester.pumpWidget(MaterialApp(
            {.theme = ThemeData::fromSeed(0xFFE53935),
             .home = Directionality(
                 direction, Align({.alignment = Alignment::topLeft(),
                                   .child = Column({.mainAxisSize = MainAxisSize::min,
                                                    .children = {tidewink::detail::eventTile(e)}})}))}));
    }
    // Finds the only Text with exactly this string and casts its render object to RenderParagraph;
    // the reference cast throws std::bad_cast if the render object has another type.
    const RenderParagraph& paragraph(const std::string& text) {
        return dynamic_cast<const RenderParagraph&>(
            *WidgetTester::only(tester.findText(text))->findRenderObject());
    }
    WidgetTester tester{360, 80};
};

// Only the exact strings "push", "feed" and "widget" get their own colour and glyph. A changed
// case, a trailing space, the empty string and an unknown type all take the same fallback colour
// and glyph.
TEST_F(EventTileTest, TakesItsTypeStyleByExactComparison) {
    struct Case {
        const char* type;
        Color color;
        uint32_t glyph;
    };
    const Case cases[] = {
        {"push", 0xFFE53935, 0xF002A}, {"feed", 0xFF1E88E5, 0xF85E},    {"widget", 0xFF8E24AA, 0xF02B9},
        {"Push", 0xFF9E9E9E, 0xF7E4},  {"FEED", 0xFF9E9E9E, 0xF7E4},    {"widget ", 0xFF9E9E9E, 0xF7E4},
        {"", 0xFF9E9E9E, 0xF7E4},      {"webhook", 0xFF9E9E9E, 0xF7E4},
    };
    for (const Case& c : cases) {
        const HookEvent e = event(c.type, "Titel", "", kNow);
        show(e);
        // The pointer cast yields null when the icon's render object is not a RenderIcon, and the
        // next assertion stops on that.
        auto* icon =
            dynamic_cast<RenderIcon*>(WidgetTester::only(tester.findWidgets<Icon>())->findRenderObject());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->color, c.color) << '"' << c.type << '"';
        EXPECT_EQ(icon->icon.codepoint, c.glyph) << '"' << c.type << '"';
        EXPECT_EQ(icon->iconSize, 17);
        // The badge: 34 x 34 at the row's padding, in the type colour at 12 %.
        const Color expected = 0xFF000000 | (c.color & 0xFFFFFF);
        // Pixel (33, 12) lies in the badge's square, columns 16 to 49 and rows 10 to 43, above the
        // 17-pixel glyph centred in it, so it samples the fill alone.
        const uint32_t badge = tester.view().pixelAt(33, 12);
        // 12 % of the colour over white, per channel.
        for (int shift : {0, 8, 16}) {
            // The expected channel is 255 minus 12 % of its distance from 255, rounded. A channel
            // of 0x35 (53) gives 255 - 0.12 * 202 = 230.76, so 231. The same byte is taken from
            // both values, and a tolerance of 2 absorbs rounding in the blend.
            const int want = int(255 - 0.12 * (255 - int((expected >> shift) & 0xFF)) + 0.5);
            EXPECT_NEAR(int((badge >> shift) & 0xFF), want, 2) << '"' << c.type << '"';
        }
    }
}

// Draws each row left-to-right and right-to-left and compares the 34 by 34 badge square. Glyphs
// marked as mirrored must appear flipped left to right in the right-to-left row; the others must
// be unchanged.
TEST_F(EventTileTest, MirrorsTheListAndQuestionMarkGlyphsInRightToLeftText) {
    // The badge spans device columns 16 to 49 and rows 10 to 43; its glyph is centred in it.
    auto badge = [&] {
        // Copies the square row by row, top to bottom, into 34 * 34 = 1156 pixels.
        std::vector<uint32_t> pixels;
        for (int y = 10; y < 44; ++y)
            for (int x = 16; x < 50; ++x)
                pixels.push_back(tester.view().pixelAt(x, y));
        return pixels;
    };
    // Reverses each 34-pixel row in place, which flips the square horizontally and keeps the rows
    // in order.
    auto turned = [](std::vector<uint32_t> pixels) {
        for (size_t row = 0; row < pixels.size(); row += 34)
            std::reverse(pixels.begin() + ptrdiff_t(row), pixels.begin() + ptrdiff_t(row + 34));
        return pixels;
    };
    struct Case {
        const char* type;
        bool mirrored;
    };
    // Of the four types, the feed glyph and the fallback glyph used for "webhook" must mirror;
    // push and widget must not.
    for (const Case& c : {Case{"push", false}, {"feed", true}, {"widget", false}, {"webhook", true}}) {
        const HookEvent e = event(c.type, "Titel", "", kNow);
        show(e);
        const std::vector<uint32_t> ltr = badge();
        show(e, TextDirection::rtl);
        const std::vector<uint32_t> rtl = badge();
        // A glyph that looks the same when flipped would let either expectation pass without
        // showing anything, so each case first has to prove it is asymmetric.
        ASSERT_NE(turned(ltr), ltr) << c.type << ": the glyph is not symmetric";
        EXPECT_EQ(rtl, c.mirrored ? turned(ltr) : ltr) << c.type;
    }
}

TEST_F(EventTileTest, ShowsTitleAndTimeOnOneLineAndTheBodyInTwoLinesAtMost) {
    const HookEvent withBody = event("push", "Deploy fertig", "main ist grün", kNow - minutes(5));
    show(withBody);
    const Rect title = WidgetTester::rectOf(WidgetTester::only(tester.findText("Deploy fertig")));
    const Rect time = WidgetTester::rectOf(WidgetTester::only(tester.findText("5m")));
    const Rect body = WidgetTester::rectOf(WidgetTester::only(tester.findText("main ist grün")));
    // The title starts after the left padding, the badge and the gap: 16 + 34 + 12 = 62.
    EXPECT_EQ(title.left, 16 + 34 + 12);
    // With the 360-wide view and 16 of right padding, the time ends at 344.
    EXPECT_EQ(time.right(), 360 - 16) << "the time at the right end";
    // The body sits 2 below the title's bottom and shares its left edge.
    EXPECT_EQ(body.top, title.bottom() + 2);
    EXPECT_EQ(body.left, title.left);

    // No body: nothing under the first line, not even the gap; the row is one line tall.
    const HookEvent noBody = event("push", "Deploy fertig", "", kNow);
    show(noBody);
    // Only the title and the time are Text widgets here; an empty body builds no Text at all.
    EXPECT_EQ(tester.findWidgets<Text>().size(), 2u);
    // Taking the last Column found relies on the row's own column coming after the one built by
    // show().
    const Rect column = WidgetTester::rectOf(tester.findWidgets<Column>().back()); // the row's own
    EXPECT_EQ(column.height,
              WidgetTester::rectOf(WidgetTester::only(tester.findText("Deploy fertig"))).height);

    // An empty title keeps its line, with the time at its right end.
    const HookEvent noTitle = event("feed", "", "Nur ein Text", kNow);
    show(noTitle);
    // findText("") finds the empty title; a height above 10 shows it still takes a line's height
    // instead of collapsing.
    const Rect emptyTitle = WidgetTester::rectOf(WidgetTester::only(tester.findText("")));
    EXPECT_GT(emptyTitle.height, 10);
    // The event is at kNow, so its time reads "Jetzt" and still ends at the right edge under an
    // empty title.
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findText("Jetzt"))).right(), 360 - 16);

    // A long title is cut before the time; a long body after its second line.
    const std::string longTitle = "Ein sehr langer Titel, der niemals umbrechen darf, egal wie lang er wird";
    const std::string longBody = "Erste Zeile\nZweite Zeile\nDritte Zeile";
    const HookEvent longOne = event("widget", longTitle, longBody, kNow);
    show(longOne);
    // One line laid out, with did_exceed_max_lines set, means the title is held to one line and
    // cut; its right edge also stays left of the time's.
    const tw_paragraph_metrics& t = paragraph(longTitle).paragraph()->metrics();
    EXPECT_EQ(t.line_count, 1u);
    EXPECT_TRUE(t.did_exceed_max_lines);
    EXPECT_LT(WidgetTester::rectOf(WidgetTester::only(tester.findText(longTitle))).right(),
              WidgetTester::rectOf(WidgetTester::only(tester.findText("Jetzt"))).left);
    // The body has three explicit lines; two laid out plus the exceeded flag show the limit of two
    // lines.
    const tw_paragraph_metrics& b = paragraph(longBody).paragraph()->metrics();
    EXPECT_EQ(b.line_count, 2u);
    EXPECT_TRUE(b.did_exceed_max_lines);
}

// Each kind of row, drawn as the home screen's list draws it.
struct GoldenCase {
    // Used both as the stem of the test's name and in the golden file's name.
    const char* name;
    const char* type;
    const char* title;
    const char* body;
    // Subtracted from kNow so each row shows a known relative time: hours(30) reads "1d" and
    // seconds(59) reads "Jetzt".
    microseconds age;
};

// Nine rows: the three own styles, the fallback for "Push" and for the empty type, then an empty
// title, an empty body, an overlong title and a three-line body, with ages spread over every unit.
const GoldenCase kGoldens[] = {
    {"push", "push", "Neuer Kommentar", "Anna hat geantwortet: „Sieht großartig aus!“", seconds(5)},
    {"feed", "feed", "Feed aktualisiert", "3 neue Einträge in „Küche & Garten“", minutes(2)},
    {"widget", "widget", "Widget", "Morgen 18° und sonnig", hours(3)},
    {"other_type", "Push", "Typ mit großem P", "Wird grau gezeichnet", hours(30)},
    {"empty_type", "", "Ohne Typ", "Wird grau gezeichnet", hours(24 * 400)},
    {"empty_title", "push", "", "Ereignis ohne Titel", minutes(59)},
    {"empty_body", "feed", "Nur ein Titel", "", seconds(59)},
    {"long_title", "widget", "Ein sehr langer Titel, der niemals umbrechen darf, egal wie lang er wird",
     "Kurzer Text", minutes(12)},
    {"three_line_body", "push", "Drei Zeilen",
     "Erste Zeile des Textes\nZweite Zeile des Textes\nDritte Zeile, die nicht mehr erscheint", hours(23)},
};

// Each parameter pairs one row with a device pixel ratio.
class EventTileGolden : public FixedClock,
                        public ::testing::WithParamInterface<std::tuple<GoldenCase, double>> {};

TEST_P(EventTileGolden, MatchesItsImage) {
    const auto& [c, ratio] = GetParam();
    // A tester of its own at the case's ratio; the fixture supplies only the fixed clock.
    WidgetTester tester(360, 80, ratio);
    const HookEvent e = event(c.type, c.title, c.body, kNow - c.age);
    // Unlike show(), the row is laid on an opaque white Container, so every pixel of the image
    // that the row leaves uncovered is white.
    tester.pumpWidget(MaterialApp(
        {.theme = ThemeData::fromSeed(0xFFE53935),
         .home = Container(
             {.color = 0xFFFFFFFF,
              .child = Align({.alignment = Alignment::topLeft(),
                              .child = Column({.mainAxisSize = MainAxisSize::min,
                                               .children = {tidewink::detail::eventTile(e)}})})})}));
    // The feed case at ratio 2.0, for example, compares against "event_tile_feed_2x"; any ratio
    // other than 1 is named 2x.
    const std::string name = std::string("event_tile_") + c.name + (ratio == 1 ? "_1x" : "_2x");
    // The test passes only when the comparison returns an empty string; any other text becomes the
    // failure message.
    EXPECT_EQ(tester.compareWithGolden(TW_APP_GOLDEN_DIR, name), "");
}

// Nine rows times two ratios give 18 tests. Each is named from its case and ratio, such as
// "push_1x", which matches the image name without its prefix.
INSTANTIATE_TEST_SUITE_P(Rows, EventTileGolden,
                         ::testing::Combine(::testing::ValuesIn(kGoldens), ::testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 1.0 ? "_1x" : "_2x");
                         });

} // namespace
