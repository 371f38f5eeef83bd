#pragma once

// For tests only: a fresh AppState per test, and the snapshot handler over a stream of the test's.

#include "app_state.h"

namespace tidewink::testing {

class AppStateAccess {
public:
    // Ends the process-wide AppState (its subscription is cancelled); the next
    // AppState::instance() makes a new one, as at a new start of the program.
    static void reset();

    // Follows `events` as the paired user `userId`'s live query, the way _startEventsStream
    // follows the query itself: the first list silent, each later one compared with the one before.
    static void follow(AppState& state, std::string userId, tw::Stream<std::vector<HookEvent>> events);

    // Hands `events` to the snapshot handler directly, as one delivered list (for benchmarks).
    static void deliver(AppState& state, std::vector<HookEvent> events) {
        state.handleSnapshot(std::move(events));
    }

    static NotificationService& notifications(AppState& state) { return state._notifications; }
    static bool hasSubscription(const AppState& state) { return state._subscription.has_value(); }
};

} // namespace tidewink::testing
