/*
 * Keeps the process-wide app state and drives it. initialize restores the stored paired id, signs
 * in and starts the toast service; pair and unpair change the pairing and the stored setting, and
 * each of the three ends with notifyListeners. The live query reaches handleSnapshot through
 * listenTo, which keeps at most one subscription at a time. handleSnapshot takes the first list of
 * each subscription as the baseline and compares every later list by id with the one before,
 * sending one toast and counting one unread per unseen id.
 */
#include "app_state.h"

#include "tw/backend/auth.h"
#include "tw/backend/firestore.h"
#include "tw/preferences.h"

#include <string_view>
#include <unordered_set>

namespace tidewink {

std::unique_ptr<AppState>& AppState::slot() {
    // Never destroyed: the state lives until the process ends. Tests replace it through
    // app_state_testing.h.
    static auto* slot = new std::unique_ptr<AppState>;
    return *slot;
}

AppState& AppState::instance() {
    std::unique_ptr<AppState>& state = slot();
    // Built lazily at the first call; after AppStateAccess::reset empties the slot, the next call
    // makes a fresh state.
    if (!state)
        state = std::make_unique<AppState>(Key());
    return *state;
}

AppState::AppState(Key)
    : _auth(tw::backend::Auth::instance()), _firestore(tw::backend::Firestore::instance()), _notifications() {
}

tw::Future<void> AppState::initialize() {
    if (_initialized)
        co_return;
    // Set before the first await, so a second call made while this one is suspended returns at
    // once and does not sign in twice.
    _initialized = true;

    tw::Preferences& preferences = co_await tw::Preferences::obtain();
    pairedUserId_ = preferences.getString(pairedUserIdKey);
    // isPaired_ always mirrors whether pairedUserId_ has a value; every path that sets one of them
    // sets the other.
    isPaired_ = pairedUserId_.has_value();

    co_await _auth.signInAnonymously();
    co_await _notifications.initialize();
    if (isPaired_)
        _startEventsStream();
    notifyListeners();
}

tw::Future<void> AppState::pair(std::string code) {
    const std::string idToken = co_await _auth.getIdToken();
    std::string userId = co_await _firestore.pairDevice(code, idToken);

    pairedUserId_ = userId;
    isPaired_ = true;
    tw::Preferences& preferences = co_await tw::Preferences::obtain();
    co_await preferences.setString(std::string(pairedUserIdKey), std::move(userId));

    // _startEventsStream reads pairedUserId_, so it has to follow the assignment above; listenTo
    // cancels any earlier subscription itself.
    _startEventsStream();
    notifyListeners();
}

tw::Future<void> AppState::unpair() {
    // Cancelled first, so no snapshot of the old user arrives after the list and the count are
    // cleared.
    cancelSubscription();
    pairedUserId_.reset();
    isPaired_ = false;
    events_ = std::vector<HookEvent>();
    unreadCount_ = 0;

    tw::Preferences& preferences = co_await tw::Preferences::obtain();
    co_await preferences.remove(std::string(pairedUserIdKey));
    notifyListeners();
}

void AppState::markAllRead() {
    if (unreadCount_ == 0)
        return;
    unreadCount_ = 0;
    notifyListeners();
}

void AppState::_startEventsStream() {
    // Dereferences pairedUserId_, so it may only be called while paired.
    listenTo(_firestore.eventsStream(*pairedUserId_));
}

void AppState::listenTo(tw::Stream<std::vector<HookEvent>> events) {
    // Reset for each new subscription, so the new query's first list is again a baseline and
    // raises no toasts.
    _isFirstSnapshot = true;
    cancelSubscription();
    // Data alone: an error of the query leaves the list and the count as they are.
    _subscription =
        std::move(events).listen([this](std::vector<HookEvent> list) { handleSnapshot(std::move(list)); });
}

void AppState::cancelSubscription() {
    // Not awaited: a cancelled subscription delivers nothing more from now on.
    if (_subscription)
        tw::unawaited(_subscription->cancel());
    _subscription.reset();
}

void AppState::handleSnapshot(std::vector<HookEvent> events) {
    if (_isFirstSnapshot) {
        // The first list of a subscription says what is there, not what is new.
        _isFirstSnapshot = false;
    } else {
        // The string_views point into events_, which is not touched until the move below, so they
        // stay valid for the whole comparison.
        std::unordered_set<std::string_view> known;
        known.reserve(events_.size());
        for (const HookEvent& event : events_)
            known.insert(event.id());
        for (const HookEvent& event : events) {
            if (known.contains(event.id()))
                continue;
            tw::unawaited(_notifications.send(event));
            // Example: previous ids {a, b} and a new list {c, a, b} send one toast for c and raise
            // the count by 1. An id that left the list and comes back later counts again, because
            // only the previous list is compared.
            ++unreadCount_;
        }
    }
    events_ = std::move(events);
    notifyListeners();
}

} // namespace tidewink
