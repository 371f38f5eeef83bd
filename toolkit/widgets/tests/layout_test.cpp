// Layout under box constraints and what ends up in the frame.
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/gestures.h"
#include "tw/ui/text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace tw::ui;
using tw::testing::WidgetTester;

namespace {

WidgetRef box(const std::string& key, double w, double h, Color color = 0xFF1E88E5) {
    return KeyedSubtree(Key{key}, Container({.width = w, .height = h, .color = color}));
}

Rect rectOfKey(WidgetTester& t, const std::string& key) {
    return WidgetTester::rectOf(WidgetTester::only(t.findKey(key)));
}

// Row of 300: a and d are fixed at 50 + 10 = 60, so 240 is left for flex 1 + 2, which is 80 per
// unit. That gives b 80 and c 160, and x positions of 0, 50, 130 and 290. With start cross
// alignment every top is 0, and the zero widths passed to the Expanded boxes are overridden.
TEST(Layout, RowsShareFreeSpaceByFlexAndPlaceChildrenByTheirAlignments) {
    WidgetTester tester(300, 100);
    tester.pumpWidget(Row({.crossAxisAlignment = CrossAxisAlignment::start,
                           .children = {box("a", 50, 20), Expanded(box("b", 0, 10)),
                                        Expanded(box("c", 0, 10), 2), box("d", 10, 40)}}));
    EXPECT_EQ(rectOfKey(tester, "a"), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(rectOfKey(tester, "b"), (Rect{50, 0, 80, 10}));
    EXPECT_EQ(rectOfKey(tester, "c"), (Rect{130, 0, 160, 10}));
    EXPECT_EQ(rectOfKey(tester, "d"), (Rect{290, 0, 10, 40}));

    // Two 20-high children in a column 100 high leave 60. With spaceBetween, that gap goes between
    // them, so b starts at 80. End cross alignment puts each box at its right edge: 300 - 50 = 250
    // and 300 - 30 = 270.
    tester.pumpWidget(Column({.mainAxisAlignment = MainAxisAlignment::spaceBetween,
                              .crossAxisAlignment = CrossAxisAlignment::end,
                              .children = {box("a", 50, 20), box("b", 30, 20)}}));
    EXPECT_EQ(rectOfKey(tester, "a"), (Rect{250, 0, 50, 20}));
    EXPECT_EQ(rectOfKey(tester, "b"), (Rect{270, 80, 30, 20}));

    tester.pumpWidget(
        Center(Row({.mainAxisSize = MainAxisSize::min, .children = {box("a", 20, 20), box("b", 20, 10)}})));
    // The min row is 40 wide and 20 high, centred at x (300 - 40) / 2 = 130 and y (100 - 20) / 2 =
    // 40.
    EXPECT_EQ(rectOfKey(tester, "a"), (Rect{130, 40, 20, 20})) << "a min-size row shrinks to its children";
    // b is only 10 high, so the row's default cross alignment centres it at 40 + 5 = 45.
    EXPECT_EQ(rectOfKey(tester, "b"), (Rect{150, 45, 20, 10}));
    tester.pumpWidget(Center(Row(
        {.mainAxisSize = MainAxisSize::min, .children = {box("a", 20, 20), Spacer(), box("b", 20, 10)}})));
    // The Spacer stretches the min row to the full 300, so b ends at the right edge: 300 - 20 =
    // 280. Its y stays 45 because the row is still 20 high.
    EXPECT_EQ(rectOfKey(tester, "b"), (Rect{280, 45, 20, 10})) << "but a flexible child takes the free space";
}

TEST(Layout, PaddingSizesAlignmentAndStacks) {
    WidgetTester tester(200, 200);
    // The insets are read as left 10, top 20, right 30, bottom 40. That leaves a 160 by 140 area
    // at (10, 20) for the stack, and centring gives under its x of 10 + 30 = 40 and y of 20 + 40 =
    // 60.
    tester.pumpWidget(Padding(
        {EdgeInsets::only(10, 20, 30, 40),
         Stack({.alignment = Alignment::center(),
                .children = {box("under", 100, 60),
                             Positioned({.right = 0, .bottom = 0, .child = box("corner", 10, 10)}),
                             Align({.alignment = Alignment::topLeft(), .child = box("tl", 5, 5)})}})}));
    // The stack is as large as its largest plain child, here the Align, which takes all it may.
    EXPECT_EQ(rectOfKey(tester, "under"), (Rect{40, 60, 100, 60}));
    // right 0 and bottom 0 pin corner to the stack's far corner: x 10 + 160 - 10 = 160 and y 20 +
    // 140 - 10 = 150.
    EXPECT_EQ(rectOfKey(tester, "corner"), (Rect{160, 150, 10, 10}));
    EXPECT_EQ(rectOfKey(tester, "tl"), (Rect{10, 20, 5, 5}));

    tester.pumpWidget(Center(SizedBox({.width = kInfinity, .height = 44, .child = box("wide", 10, 10)})));
    // The infinite width is held to the 200 available, and the 44 height is centred at (200 - 44)
    // / 2 = 78. The child's own 10 by 10 is ignored.
    EXPECT_EQ(rectOfKey(tester, "wide"), (Rect{0, 78, 200, 44}))
        << "a tight parent wins over the child's size";
}

TEST(Layout, TextTakesItsOwnWidthUnlessCutWithAnEllipsis) {
    WidgetTester tester(200, 100);
    tester.pumpWidget(Align(
        {.alignment = Alignment::topLeft(),
         .child = Column(
             {.crossAxisAlignment = CrossAxisAlignment::start,
              .children = {Text("kurz", {.fontSize = 13}),
                           Text("ein sehr langer Titel, der nicht in eine Zeile passt", {.fontSize = 13},
                                {.maxLines = 1, .overflow = TextOverflow::ellipsis})}})}));
    Rect shortText = WidgetTester::rectOf(WidgetTester::only(tester.findText("kurz")));
    Rect longText = WidgetTester::rectOf(
        WidgetTester::only(tester.findText("ein sehr langer Titel, der nicht in eine Zeile passt")));
    // These are loose bounds on the measured width of four 13-point glyphs, since exact widths
    // depend on the font.
    EXPECT_GT(shortText.width, 20);
    EXPECT_LT(shortText.width, 40);
    // With maxLines 1 and an ellipsis, the long text takes the column's full 200 rather than its
    // natural width.
    EXPECT_EQ(longText.width, 200);
    EXPECT_NEAR(longText.height, shortText.height, 0.5) << "one line";
}

TEST(Layout, DecorationsClipsAndOpacityReachThePixels) {
    // At ratio 2, pixelAt works in physical pixels. Each logical coordinate below is doubled, so
    // the boxes at logical 0 and 50 start at physical 0 and 100.
    WidgetTester tester(100, 100, 2);
    tester.pumpWidget(Stack(
        {.children = {
             Positioned({.left = 0,
                         .top = 0,
                         .child = Container(
                             {.width = 40,
                              .height = 40,
                              .decoration = BoxDecoration{.color = 0xFFE53935,
                                                          .borderRadius = BorderRadius::circular(10)}})}),
             Positioned({.left = 50,
                         .top = 0,
                         .child = Container(
                             {.width = 40,
                              .height = 40,
                              .decoration = BoxDecoration{.border = Border{.bottom = {2, 0xFF000000}}}})}),
             Positioned(
                 {.left = 0,
                  .top = 50,
                  .child = Opacity({0.5, Container({.width = 40, .height = 40, .color = 0xFF000000})})}),
             Positioned({.left = 50,
                         .top = 50,
                         .child = ClipRRect({BorderRadius::only(20, 0, 0, 0),
                                             Container({.width = 40, .height = 40, .color = 0xFF1E88E5})})}),
         }}));
    auto& v = tester.view();
    EXPECT_EQ(v.pixelAt(40, 40), 0xFFE53935u) << "inside the rounded box";
    // (1, 1) is logical (0.5, 0.5), which lies outside the radius-10 arc, so the white background
    // shows.
    EXPECT_EQ(v.pixelAt(1, 1), 0xFFFFFFFFu) << "outside its rounded corner";
    // The bottom border is 2 logical high, which covers physical rows 76 to 79 of the box ending
    // at 80.
    EXPECT_EQ(v.pixelAt(140, 78), 0xFF000000u) << "the bottom line";
    EXPECT_EQ(v.pixelAt(140, 40), 0xFFFFFFFFu) << "no line on the other sides";
    EXPECT_EQ(v.pixelAt(101, 40), 0xFFFFFFFFu);
    // Only the low byte is checked: 255 × 0.5 ≈ 128, with 2 of slack for rounding.
    EXPECT_NEAR(int(v.pixelAt(40, 140) & 0xFF), 128, 2) << "black at half opacity over white";
    // The top-left radius of 20 logical is 40 physical. (102, 102) is 2 physical pixels into the
    // box's corner, well outside that arc.
    EXPECT_EQ(v.pixelAt(102, 102), 0xFFFFFFFFu) << "clipped by the rounded corner";
    EXPECT_EQ(v.pixelAt(170, 102), 0xFF1E88E5u) << "the square corner is not clipped";
}

TEST(Layout, AnIconMirrorsInRightToLeftTextOnlyWhenItsDataAsks) {
    // An icon box 30 wide at x 5 (its middle on a whole logical pixel), at 1x and 2x.
    for (double ratio : {1.0, 2.0}) {
        WidgetTester tester(40, 40, ratio);
        // These are the icon box's physical origin and side, for example 10 and 60 at 2x. Sampling
        // just that square keeps the mirror comparison aligned to the icon.
        const int left = int(5 * ratio), size = int(30 * ratio);
        auto pixels = [&](bool marked, TextDirection direction) {
            // Each call pumps a fresh tree, so the sample reflects only the given flag and
            // direction.
            tester.pumpWidget(Directionality(
                direction,
                Align({.alignment = Alignment::topLeft(),
                       .child = Padding({EdgeInsets::only(5, 5, 0, 0),
                                         Icon({0xF572, marked}, {.size = 30, .color = 0xFF000000})})})));
            std::vector<uint32_t> out;
            for (int y = left; y < left + size; ++y)
                for (int x = left; x < left + size; ++x)
                    out.push_back(tester.view().pixelAt(x, y));
            return out;
        };
        // turned takes p by value and reverses each row of size pixels, giving the horizontal
        // mirror image of a sample.
        auto turned = [&](std::vector<uint32_t> p) {
            for (size_t row = 0; row < p.size(); row += size_t(size))
                std::reverse(p.begin() + ptrdiff_t(row), p.begin() + ptrdiff_t(row) + size);
            return p;
        };
        const std::vector<uint32_t> plain = pixels(false, TextDirection::ltr);
        // If the glyph were symmetric, a mirrored and an unmirrored result would look the same,
        // and the checks below would prove nothing.
        ASSERT_NE(turned(plain), plain) << "arrow_back is not symmetric";
        EXPECT_EQ(pixels(true, TextDirection::ltr), plain) << ratio << "x: marked, left to right";
        EXPECT_EQ(pixels(false, TextDirection::rtl), plain) << ratio << "x: unmarked, right to left";
        EXPECT_EQ(pixels(true, TextDirection::rtl), turned(plain)) << ratio << "x: marked, right to left";
        // Switching back to left to right must undo the mirroring rather than keep it from the
        // previous frame.
        EXPECT_EQ(pixels(true, TextDirection::ltr), plain) << ratio << "x: back to left to right";
    }
}

TEST(Input, ATapReachesTheInnermostDetectorOnlyAndOnlyWhenReleasedInside) {
    WidgetTester tester(200, 200);
    std::vector<std::string> taps;
    tester.pumpWidget(
        GestureDetector({.onTap = [&] { taps.push_back("outer"); },
                         .child = Center(GestureDetector(
                             {.onTap = [&] { taps.push_back("inner"); }, .child = SizedBox::square(50)}))}));
    // The inner detector covers 75 to 125 on each axis. A tap at its centre fires only the inner
    // handler, not the enclosing one.
    tester.tap(Offset{100, 100});
    EXPECT_EQ(taps, std::vector<std::string>{"inner"});
    // (10, 10) is outside the inner square but inside the outer detector, which Center stretches
    // to the full 200 by 200.
    tester.tap(Offset{10, 10});
    EXPECT_EQ(taps, (std::vector<std::string>{"inner", "outer"}));
    // Pressed inside, released outside: no tap.
    tester.view().pointerDown(100, 100);
    tester.view().pointerUp(190, 190);
    EXPECT_EQ(taps.size(), 2u);
}

TEST(Input, HoverEntersAndExitsMouseRegions) {
    WidgetTester tester(200, 200);
    std::vector<std::string> events;
    tester.pumpWidget(
        Center(MouseRegion({.handlers = {.onEnter = [&](const PointerEvent&) { events.push_back("enter"); },
                                         .onExit =
                                             [&](const PointerEvent&) {
                                                 events.push_back("exit");
                                             }},
                            .child = SizedBox::square(50)})));
    // The region spans 75 to 125. (10, 10) is outside it, so this hover only sets the starting
    // point and gives no event.
    tester.hover({10, 10});
    tester.hover({100, 100});
    // Moving within the region adds no second enter.
    tester.hover({101, 101});
    tester.hover({10, 10});
    tester.hover({100, 100});
    // The pointer leaving the view counts as leaving the region, which yields the final exit.
    tester.view().pointerExit();
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit", "enter", "exit"}));
}

} // namespace
