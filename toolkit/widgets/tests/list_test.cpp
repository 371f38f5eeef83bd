// The lazy list: only the rows in view are built, with separators between rows, and the wheel.
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/scroll.h"
#include "tw/ui/text.h"

#include <gtest/gtest.h>
#include <set>

using namespace tw::ui;
using tw::testing::WidgetTester;

namespace {

struct Built {
    std::set<int> rows;
    int separators = 0;
};

WidgetRef list(Built& built, int count, std::shared_ptr<ScrollController> controller = nullptr) {
    return ListView::separated(
        count,
        [&built](BuildContext&, int i) -> WidgetRef {
            built.rows.insert(i);
            return KeyedSubtree(Key{"row " + std::to_string(i)}, SizedBox({.height = 49}));
        },
        [&built](BuildContext&, int) -> WidgetRef {
            ++built.separators;
            return Container({.height = 1, .color = 0xFFEEEEEE});
        },
        std::move(controller));
}

TEST(ListView, BuildsOnlyTheRowsInViewOfFiveHundred) {
    WidgetTester tester(360, 400);
    Built built;
    auto controller = std::make_shared<ScrollController>();
    tester.pumpWidget(list(built, 500, controller));
    // 400 pixels of 50-pixel rows (49 + a separator): rows 0 to 7.
    EXPECT_EQ(built.rows, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(tester.findKey("row 7").size(), 1u);
    EXPECT_TRUE(tester.findKey("row 8").empty());
    // Rows not built yet count at the average height of those that were.
    EXPECT_NEAR(controller->maxScrollExtent(), 500 * 50 - 1 - 400, 50);

    // To the middle: the rows there are built, the first ones dropped.
    built.rows.clear();
    controller->jumpTo(250 * 50);
    EXPECT_TRUE(tester.view().frameRequested());
    tester.pump();
    EXPECT_EQ(built.rows, (std::set<int>{250, 251, 252, 253, 254, 255, 256, 257}));
    EXPECT_TRUE(tester.findKey("row 0").empty());
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("row 250"))).top, 0);

    // The screen rebuilt (a new list widget): the same rows are built again, and only they.
    built.rows.clear();
    tester.pumpWidget(list(built, 500, controller));
    EXPECT_EQ(built.rows, (std::set<int>{250, 251, 252, 253, 254, 255, 256, 257}));

    // The wheel scrolls, and the end is the end.
    tester.view().wheel(100, 100, 25);
    tester.pump();
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("row 250"))).top, -25);
    tester.view().wheel(100, 100, 1e9);
    tester.pump();
    EXPECT_EQ(tester.findKey("row 499").size(), 1u);
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("row 499"))).top, 400 - 49);
}

TEST(ListView, PutsSeparatorsOnlyBetweenNeighbouringRows) {
    WidgetTester tester(360, 400);
    Built built;
    tester.pumpWidget(list(built, 3));
    EXPECT_EQ(built.rows, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(built.separators, 2);
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("row 2"))).top, 100);
    built = {};
    tester.pumpWidget(list(built, 0));
    EXPECT_EQ(built.separators, 0);
}

TEST(ListView, ANewListRebuildsTheVisibleRowsAndDropsRowsPastItsEnd) {
    WidgetTester tester(360, 400);
    Built built;
    tester.pumpWidget(list(built, 5));
    built.rows.clear();
    tester.pumpWidget(list(built, 2));
    EXPECT_EQ(built.rows, (std::set<int>{0, 1}));
    EXPECT_TRUE(tester.findKey("row 2").empty());
}

TEST(SingleChildScrollView, ScrollsATallColumnByTheWheelWithinItsEnds) {
    WidgetTester tester(200, 100);
    auto controller = std::make_shared<ScrollController>();
    WidgetList boxes;
    for (int i = 0; i < 5; ++i)
        boxes.push_back(KeyedSubtree(Key{"box " + std::to_string(i)}, SizedBox({.height = 50})));
    tester.pumpWidget(SingleChildScrollView(
        {.controller = controller,
         .child = Column({.crossAxisAlignment = CrossAxisAlignment::center, .children = std::move(boxes)})}));
    EXPECT_EQ(controller->maxScrollExtent(), 150);
    tester.view().wheel(100, 50, 40);
    tester.pump();
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("box 1"))).top, 10);
    tester.view().wheel(100, 50, 1000);
    tester.pump();
    EXPECT_EQ(controller->offset(), 150);
    EXPECT_EQ(WidgetTester::rectOf(WidgetTester::only(tester.findKey("box 4"))).bottom(), 100);
    tester.view().wheel(100, 50, -1000);
    tester.pump();
    EXPECT_EQ(controller->offset(), 0);

    // The scroll bar: a thumb of 96 * 100 / 250 = 38.4 (the view's share of the content) on a track
    // of 96. Dragged by 28 of its 57.6 pixels of travel, it scrolls that share of the way.
    EXPECT_NE(tester.view().pixelAt(195, 20), 0xFFFFFFFFu) << "the thumb at the top";
    EXPECT_EQ(tester.view().pixelAt(195, 60), 0xFFFFFFFFu) << "the track below it is empty";
    tester.view().pointerMove(195, 10);
    tester.view().pointerDown(195, 10);
    tester.view().pointerMove(195, 38);
    tester.view().pointerUp(195, 38);
    EXPECT_NEAR(controller->offset(), 150 * 28 / 57.6, 1e-9);
    tester.pump();
    EXPECT_NE(tester.view().pixelAt(195, 60), 0xFFFFFFFFu) << "the thumb moved down";
    // A press on the track below the thumb pages down.
    tester.view().tap(195, 95);
    EXPECT_EQ(controller->offset(), 150);
}

} // namespace
