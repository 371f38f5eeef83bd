// Buttons (enabled and disabled), the ink reaction, tooltips on hover and the busy indicator.
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/buttons.h"
#include "tw/ui/material_app.h"

#include <gtest/gtest.h>

using namespace tw::ui;
using std::chrono::milliseconds;
using tw::testing::WidgetTester;

namespace {

// Wraps a screen in a MaterialApp with a fixed seed theme, as each test here does.
WidgetRef app(WidgetRef home) {
    return MaterialApp(
        {.title = "Tidewink", .theme = ThemeData::fromSeed(0xFFE53935), .home = std::move(home)});
}

// Pumps the same layout with and without onPressed, checking the tap count, a container pixel and
// a golden image for each.
TEST(FilledButton, TapsOnlyWhileEnabledAndLooksTheItsState) {
    WidgetTester tester(200, 100);
    int presses = 0;
    auto button = [&](bool enabled) {
        return app(
            Center(SizedBox({.width = 160,
                             .height = 44,
                             .child = FilledButton(
                                 {.onPressed = enabled ? std::function<void()>([&] { ++presses; }) : nullptr,
                                  .child = Text("Verbinden", {.fontSize = 14, .fontWeight = 600}),
                                  .borderRadius = 10})})));
    };
    tester.pumpWidget(button(true));
    const ThemeData theme = ThemeData::fromSeed(0xFFE53935);
    const auto colors = tw::theme::FilledButtonColors::from(theme.colorScheme);
    // The 160×44 button is centred in 200×100, so it spans x 20–180 and y 28–72. The point (25,
    // 35) lies inside it near the left end and is compared with the container colour made opaque.
    EXPECT_EQ(tester.view().pixelAt(25, 35), colors.container | 0xFF000000u)
        << "the container at the left end";
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findWidgets<FilledButton>())),
              (Rect{20, 28, 160, 44}));
    // A tap at the centre presses the enabled button once.
    tester.tap(Offset{100, 50});
    EXPECT_EQ(presses, 1);
    tester.pumpAndSettle();
    EXPECT_EQ(tester.compareWithGolden(TW_CONTROLS_GOLDEN_DIR, "filled_button_enabled_1x"), "");

    tester.pumpWidget(button(false));
    // The same tap on the disabled button leaves the count at 1.
    tester.tap(Offset{100, 50});
    EXPECT_EQ(presses, 1);
    tester.pumpAndSettle();
    EXPECT_NE(tester.view().pixelAt(25, 35), colors.container | 0xFF000000u);
    EXPECT_EQ(tester.compareWithGolden(TW_CONTROLS_GOLDEN_DIR, "filled_button_disabled_1x"), "");
}

TEST(FilledButton, WithAnIconShowsTheGlyphBeforeItsLabel) {
    WidgetTester tester(240, 80);
    tester.pumpWidget(
        app(Center(FilledButton::icon({.onPressed = [] {}, .borderRadius = 10}, Icon({0xF85A}, {.size = 16}),
                                      Text("Mit iPhone verbinden", {.fontSize = 13})))));
    const Rect icon = WidgetTester::rectOf(WidgetTester::only(tester.findWidgets<Icon>()));
    const Rect label = WidgetTester::rectOf(WidgetTester::only(tester.findText("Mit iPhone verbinden")));
    // A gap of 8 separates the icon from its label.
    EXPECT_EQ(label.left, icon.right() + 8);
    EXPECT_EQ(tester.compareWithGolden(TW_CONTROLS_GOLDEN_DIR, "filled_button_icon_1x"), "");
}

TEST(FilledButton, ThePressShowsInkInsideTheShapeThatFadesAfterTheRelease) {
    WidgetTester tester(200, 100);
    tester.pumpWidget(app(Center(
        SizedBox({.width = 160,
                  .height = 44,
                  .child = FilledButton({.onPressed = [] {}, .child = Text("Los"), .borderRadius = 10})}))));
    const uint32_t plain = tester.view().pixelAt(40, 50);
    tester.view().pointerMove(40, 50);
    // Hovers over and presses at (40, 50) inside the button, then lets 100 ms of ink grow.
    tester.view().pointerDown(40, 50);
    tester.pump(milliseconds(100));
    EXPECT_NE(tester.view().pixelAt(40, 50), plain) << "hover and splash over the container";
    // (20, 28) is the box's top-left corner, cut away by the radius of 10, so it keeps the opaque
    // white behind the button.
    EXPECT_EQ(tester.view().pixelAt(20, 28), 0xFFFFFFFFu) << "nothing outside the rounded corner";
    tester.view().pointerUp(40, 50);
    // Moving to (150, 95), below the button, also ends the hover, so nothing keeps the overlay
    // shown.
    tester.view().pointerMove(150, 95);
    tester.pumpAndSettle();
    EXPECT_EQ(tester.view().pixelAt(40, 50), plain) << "gone after the fade";
}

TEST(IconButton, ShowsItsTooltipAfterTheHoverWaitAndHidesItOnExit) {
    WidgetTester tester(200, 120);
    int presses = 0;
    tester.pumpWidget(app(Align({.alignment = Alignment::topLeft(),
                                 .child = IconButton({.icon = {0xF572, true},
                                                      .onPressed = [&] { ++presses; },
                                                      .tooltip = "Zurück",
                                                      .iconSize = 18})})));
    EXPECT_TRUE(tester.findText("Zurück").empty());
    tester.hover({20, 20});
    // At 400 ms the tooltip is still hidden; 100 ms more passes the wait, and a further frame
    // builds it.
    tester.pump(milliseconds(400));
    EXPECT_TRUE(tester.findText("Zurück").empty()) << "not before the wait";
    tester.pump(milliseconds(100));
    tester.pump();
    ASSERT_EQ(tester.findText("Zurück").size(), 1u);
    Rect label = WidgetTester::rectOf(tester.findText("Zurück").front());
    EXPECT_GT(label.top, 40) << "under the button";
    EXPECT_EQ(tester.compareWithGolden(TW_CONTROLS_GOLDEN_DIR, "tooltip_1x"), "");
    // Moving away to (150, 100) removes the tooltip on the next frame.
    tester.hover({150, 100});
    tester.pump();
    EXPECT_TRUE(tester.findText("Zurück").empty());
    // The tooltip doesn't take the press away from the button.
    tester.tap(Offset{20, 20});
    EXPECT_EQ(presses, 1);
}

TEST(CircularProgressIndicator, TurnsWhileShownAndAsksForNoFrameOnceRemoved) {
    WidgetTester tester(100, 100);
    tester.pumpWidget(
        app(Center(SizedBox({.width = 18,
                             .height = 18,
                             .child = CircularProgressIndicator({.color = 0xFFFFFFFF, .strokeWidth = 2})}))));
    tester.pump(milliseconds(16));
    // The display list after one frame, compared with the one 300 ms later to show the arc moving.
    const std::vector<uint8_t> first = tester.view().lastDisplayList();
    tester.pump(milliseconds(300));
    EXPECT_TRUE(tester.view().frameRequested());
    EXPECT_NE(tester.view().lastDisplayList(), first) << "the arc moved";
    tester.pumpWidget(app(Center(Text("fertig"))));
    tester.pump(milliseconds(16));
    // After the indicator is replaced, pumpAndSettle returns 0, meaning no animation is left
    // asking for frames.
    EXPECT_EQ(tester.pumpAndSettle(), 0);
}

} // namespace
