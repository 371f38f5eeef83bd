/*
 * Tests ChangeNotifier's reentrancy rules through a Model that exposes notifyListeners, with each
 * listener appending its name to calls so that order and repeats can be compared exactly.
 */
#include "tw/change_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

struct Model : tw::ChangeNotifier {
    using ChangeNotifier::notifyListeners;
};

struct ChangeNotifierTest : testing::Test {
    Model model;
    std::vector<std::string> calls;

    tw::ChangeNotifier::ListenerId record(std::string name) {
        return model.addListener([this, name] { calls.push_back(name); });
    }
};

TEST_F(ChangeNotifierTest, CallsEveryListenerOncePerNotificationInOrder) {
    record("a");
    auto b = record("b");
    record("c");
    model.notifyListeners();
    model.removeListener(b);
    model.removeListener(b); // a second time, and an unknown id, do nothing
    model.removeListener(12345);
    model.notifyListeners();
    EXPECT_THAT(calls, ElementsAre("a", "b", "c", "a", "c"));
    // a and c are still registered, so listeners are still reported.
    EXPECT_TRUE(model.hasListeners());
}

TEST_F(ChangeNotifierTest, ListenersThatRemoveThemselvesOrOthersDuringANotification) {
    record("a");
    tw::ChangeNotifier::ListenerId self = 0, later = 0;
    self = model.addListener([&] {
        calls.push_back("self");
        // Removing later here leaves a hole that the running loop skips, so later is never called;
        // self still runs to its end because the loop called a copy.
        model.removeListener(self);
        model.removeListener(later);
        calls.push_back("self ran to its end");
    });
    later = record("later");
    record("d");
    model.notifyListeners();
    model.notifyListeners();
    EXPECT_THAT(calls, ElementsAre("a", "self", "self ran to its end", "d", "a", "d"));
}

TEST_F(ChangeNotifierTest, AListenerAddedDuringANotificationRunsFromTheNextOne) {
    bool added = false;
    model.addListener([&] {
        calls.push_back("adder");
        if (!added) {
            added = true;
            // The loop's bound was fixed when the notification began, so "new" first runs in the
            // second notification.
            record("new");
        }
    });
    model.notifyListeners();
    model.notifyListeners();
    EXPECT_THAT(calls, ElementsAre("adder", "adder", "new"));
}

TEST_F(ChangeNotifierTest, ANotificationInsideANotificationCallsEveryoneAgain) {
    bool nested = false;
    auto first = model.addListener([&] {
        calls.push_back("first");
        if (!nested) {
            nested = true;
            // The nested call runs first and second fully before the outer loop reaches second,
            // which gives the doubled order checked below.
            model.notifyListeners();
        }
    });
    auto second = record("second");
    model.notifyListeners();
    EXPECT_THAT(calls, ElementsAre("first", "first", "second", "second"));
    model.removeListener(first);
    model.removeListener(second);
    // With both removed outside any notification, nothing is left to report.
    EXPECT_FALSE(model.hasListeners());
}

} // namespace
