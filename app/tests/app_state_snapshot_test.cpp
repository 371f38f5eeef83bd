/*
 * Tests AppState's snapshot handler without a backend: the fixture initialises the notifications
 * once, and subscribe hands AppStateAccess::follow the stream of a StreamController the test
 * feeds. deliver adds one list and runs the headless engine until the state notifies, so each list
 * is handled before the next one is sent. The cases check which ids are toasted and counted as
 * unread, that the first list of each subscription is silent, that an older subscription is
 * cancelled, that a query error changes nothing, and that markAllRead notifies only when it clears
 * a count.
 */
#include "app_state.h"
#include "app_test_support.h"
#include "tw/errors.h"

#include <deque>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using tidewink::AppState;
using tidewink::HookEvent;
using tidewink::testing::AppStateAccess;
using tidewink::testing::events;
using tidewink::testing::idsOf;
using tw::toast::testing::RecordedToast;
using EventList = std::vector<HookEvent>;

// The snapshot handler over a stream the test feeds, standing where the live query's stream stands.
struct SnapshotHandler : tidewink::testing::AppTest {
    SnapshotHandler() : state(AppState::instance()) {
        auto initialized = AppStateAccess::notifications(state).initialize();
        EXPECT_TRUE(settle(initialized));
        state.addListener([this] { ++notifications; });
    }

    // A new subscription, as after a pairing.
    tw::StreamController<EventList>& subscribe() {
        // A deque keeps the references returned for earlier controllers valid while new ones are
        // added.
        controllers.emplace_back();
        AppStateAccess::follow(state, "phone-user", controllers.back().stream());
        return controllers.back();
    }

    // Delivers one list and runs until the handler has taken it.
    void deliver(tw::StreamController<EventList>& source, EventList list) {
        const int before = notifications;
        source.add(std::move(list));
        // Waits for the notification that follows the handler taking the list; a failing ASSERT
        // here returns only from deliver.
        ASSERT_TRUE(headless.runUntil([&] { return notifications > before; }));
    }

    // The expected toasts, in the order of ids, each built from the event as this list holds it.
    std::vector<RecordedToast> toastsOf(const EventList& list, const std::vector<std::string>& ids) {
        std::vector<RecordedToast> toasts;
        for (const auto& id : ids)
            for (const auto& e : list)
                if (e.id() == id)
                    toasts.push_back(toastOf(e));
        return toasts;
    }

    AppState& state;
    std::deque<tw::StreamController<EventList>> controllers;
    int notifications = 0;
};

// Same id and body, new title: an event that changed without being new.
EventList withTitle(EventList list, const std::string& id, const std::string& title) {
    for (auto& e : list)
        if (e.id() == id)
            e = tidewink::testing::event(id, title, e.body());
    return list;
}

struct Case {
    const char* name;
    std::vector<EventList> lists; // delivered one after the other to one subscription
    std::vector<std::string> toasted;
};

TEST_F(SnapshotHandler, ToastsAndCountsTheIdsThePreviousListLacksNewestFirst) {
    const EventList cba = events({"c", "b", "a"});
    const Case cases[] = {
        {"the first list is silent", {cba}, {}},
        {"two new ids on top", {cba, events({"e", "d", "c", "b", "a"})}, {"e", "d"}},
        {"an equal list", {cba, cba}, {}},
        {"a known event with a new title", {cba, withTitle(cba, "b", "changed")}, {}},
        {"an event is gone", {cba, events({"c", "a"})}, {}},
        {"an empty list", {cba, {}}, {}},
        {"an id that comes back", {cba, events({"c", "b"}), cba}, {"a"}},
        {"new ids between and below known ones", {cba, events({"c", "x", "b", "a", "y"})}, {"x", "y"}},
        {"everything new after an empty list", {{}, events({"b", "a"})}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean: no recorded toasts, notifications initialised again, unread
        // cleared and the count at zero; its own subscription makes its first list silent.
        standin.reset();
        auto again = AppStateAccess::notifications(state).initialize();
        ASSERT_TRUE(settle(again));
        state.markAllRead();
        notifications = 0;

        auto& source = subscribe();
        const HookEvent* lastData = nullptr;
        for (const EventList& list : c.lists) {
            EventList copy = list;
            // The address of the list's buffer before the move, to check that the state keeps the
            // delivered vector itself.
            lastData = copy.data();
            deliver(source, std::move(copy));
        }
        EXPECT_THAT(toastsSoFar(), testing::ElementsAreArray(toastsOf(c.lists.back(), c.toasted)));
        EXPECT_EQ(state.unreadCount(), static_cast<std::int64_t>(c.toasted.size()));
        // Every list notifies once, a silent or unchanged one included.
        EXPECT_EQ(notifications, static_cast<int>(c.lists.size())) << "one notification per list";
        EXPECT_EQ(idsOf(state.events()), idsOf(c.lists.back()));
        if (!c.lists.back().empty()) {
            EXPECT_EQ(state.events().data(), lastData) << "the delivered list itself is kept, not a copy";
            EXPECT_EQ(state.events()[0].title(), c.lists.back()[0].title());
        }
    }
    EXPECT_THAT(uncaught, testing::IsEmpty());
}

TEST_F(SnapshotHandler, TheFirstListOfEachNewSubscriptionIsSilentAndTheOldOneDeliversNothingMore) {
    auto& first = subscribe();
    deliver(first, events({"a"}));
    deliver(first, events({"b", "a"}));
    ASSERT_EQ(state.unreadCount(), 1);

    auto& second = subscribe();
    // The new subscription cancelled the old one, so the old stream has no listener left.
    EXPECT_FALSE(first.hasListener()) << "the old subscription was cancelled";
    first.add(events({"z", "b", "a"})); // ignored: cancelled
    deliver(second, events({"d", "c", "b", "a"}));
    // The second subscription's first list brings d and c, but being first it is silent and unread
    // stays at 1 from b.
    EXPECT_EQ(state.unreadCount(), 1) << "the count stays; the first list of the new subscription is silent";
    EXPECT_EQ(idsOf(state.events()), (std::vector<std::string>{"d", "c", "b", "a"}));
    deliver(second, events({"e", "d", "c", "b", "a"}));
    EXPECT_EQ(state.unreadCount(), 2);
    EXPECT_THAT(toastsSoFar(), testing::ElementsAre(toastOf(events({"b"})[0]), toastOf(events({"e"})[0])));
}

TEST_F(SnapshotHandler, AnErrorOfTheQueryChangesNothingAndTheNextListIsComparedAsBefore) {
    auto& source = subscribe();
    deliver(source, events({"b", "a"}));
    deliver(source, events({"c", "b", "a"}));
    source.addError(tw::TypeError("a document that is no HookEvent"));
    // The error goes to the uncaught-error handler, so the engine runs until it is recorded there.
    headless.runUntil([&] { return !uncaught.empty(); });
    EXPECT_THAT(uncaught, testing::ElementsAre("Type error: a document that is no HookEvent"));
    EXPECT_EQ(state.unreadCount(), 1);
    EXPECT_EQ(idsOf(state.events()), (std::vector<std::string>{"c", "b", "a"}));
    // The error did not end the subscription; the next list is compared with c, b, a.
    EXPECT_TRUE(source.hasListener()) << "the subscription goes on";
    deliver(source, events({"d", "c", "b", "a"}));
    EXPECT_EQ(state.unreadCount(), 2);
}

TEST_F(SnapshotHandler, MarkAllReadNotifiesOnlyWhenItClearsACount) {
    auto& source = subscribe();
    deliver(source, {});
    notifications = 0;
    // With nothing unread, markAllRead changes nothing and does not notify.
    state.markAllRead();
    EXPECT_EQ(notifications, 0);
    deliver(source, events({"a"}));
    ASSERT_EQ(state.unreadCount(), 1);
    state.markAllRead();
    EXPECT_EQ(state.unreadCount(), 0);
    // One notification from the list with a, one from markAllRead clearing it.
    EXPECT_EQ(notifications, 2);
}

TEST_F(SnapshotHandler, ToastsOfOneListAreStartedWithoutWaitingForTheLibrary) {
    auto& source = subscribe();
    deliver(source, {});
    standin.setPaused(1); // the library holds every toast
    deliver(source, events({"c", "b", "a"}));
    // deliver returned while the library held every toast, so the handler counted without waiting
    // for them.
    EXPECT_EQ(state.unreadCount(), 3) << "counted before any toast was shown";
    standin.setPaused(0);
    EXPECT_EQ(toastsSoFar().size(), 3u);
}

} // namespace
