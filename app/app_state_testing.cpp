/*
 * Lets tests reach AppState's private parts, either emptying the singleton's slot or following a
 * test stream as a paired user would.
 */
#include "app_state_testing.h"

namespace tidewink::testing {

void AppStateAccess::reset() {
    AppState::slot().reset();
}

void AppStateAccess::follow(AppState& state, std::string userId, tw::Stream<std::vector<HookEvent>> events) {
    state.pairedUserId_ = std::move(userId);
    state.isPaired_ = true;
    state.listenTo(std::move(events));
}

} // namespace tidewink::testing
