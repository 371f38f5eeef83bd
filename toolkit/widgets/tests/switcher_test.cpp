// The cross-fade switcher: frames at 0, 100 and 200 ms, and no fade for the same key.
#include "tw/testing/widget_tester.h"
#include "tw/ui/animated_switcher.h"
#include "tw/ui/basic.h"

#include <gtest/gtest.h>

using namespace tw::ui;
using std::chrono::milliseconds;
using tw::testing::WidgetTester;

namespace {

WidgetRef screen(const std::string& key, Color color) {
    return KeyedSubtree(Key{key}, Container({.color = color}));
}

WidgetRef switcher(WidgetRef child) {
    return AnimatedSwitcher({.duration = milliseconds(200), .child = std::move(child)});
}

// Black fading out over white while white fades in: the red channel tells the opacity.
int red(WidgetTester& t) {
    return int((t.view().pixelAt(50, 50) >> 16) & 0xFF);
}

TEST(AnimatedSwitcher, CrossFadesLinearlyOver200MillisecondsWhenTheKeyChanges) {
    WidgetTester tester(100, 100);
    tester.pumpWidget(switcher(screen("home", 0xFF000000)));
    EXPECT_EQ(red(tester), 0) << "the first child shows at once";
    EXPECT_FALSE(tester.view().frameRequested());

    tester.pumpWidget(switcher(screen("pairing", 0xFFFF0000)));
    EXPECT_EQ(red(tester), 0) << "at 0 ms the outgoing child is still whole";
    EXPECT_EQ(tester.findKey("home").size(), 1u);
    EXPECT_EQ(tester.findKey("pairing").size(), 1u);

    tester.pump(milliseconds(100));
    // Both at half: black at 0.5 over white, then red at 0.5 over that.
    EXPECT_NEAR(red(tester), 191, 3);
    EXPECT_EQ(tester.findKey("home").size(), 1u);

    tester.pump(milliseconds(100));
    EXPECT_EQ(red(tester), 255);
    EXPECT_TRUE(tester.findKey("home").empty()) << "the outgoing child is gone after the fade";
    tester.pumpAndSettle();
    EXPECT_EQ(tester.pumpAndSettle(), 0);
}

TEST(AnimatedSwitcher, ARebuildWithTheSameKeyShowsNoFade) {
    WidgetTester tester(100, 100);
    tester.pumpWidget(switcher(screen("home", 0xFF000000)));
    tester.pumpWidget(switcher(screen("home", 0xFFFF0000)));
    EXPECT_EQ(red(tester), 255) << "updated in place";
    EXPECT_FALSE(tester.view().frameRequested()) << "no animation runs";
}

} // namespace
