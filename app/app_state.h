#pragma once

#include "models/hook_event.h"
#include "services/auth_service.h"
#include "services/firestore_service.h"
#include "services/notification_service.h"
#include "tw/async/future.h"
#include "tw/async/stream.h"
#include "tw/ui/change_notifier.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewink {

namespace testing {
class AppStateAccess;
}

// The companion app's single state: the pairing, the paired user's current events and the count
// of unread ones. It owns the three service wrappers and the live subscription to the event query,
// decides which events are new, has one toast shown per new event and counts it as unread.
//
// Listeners are notified at the end of initialize, of a successful pair and of unpair, by
// markAllRead when it cleared a count, and once per list the query delivers. UI thread only.
class AppState : public tw::ui::ChangeNotifier {
    struct Key {
        explicit Key() = default;
    };

public:
    // The one stored setting: the paired phone user's id.
    static constexpr std::string_view pairedUserIdKey = "tidewink.win.pairedUserId";

    // The process-wide instance, made at the first call, which must come after the backend's
    // initialisation. It lives until the process ends.
    static AppState& instance();

    // Made only by instance(): the services on the backend's default app.
    explicit AppState(Key);

    const std::optional<std::string>& pairedUserId() const noexcept { return pairedUserId_; }
    bool isPaired() const noexcept { return isPaired_; }
    // The latest list of the query, newest first, at most 500; the screens only read it.
    const std::vector<HookEvent>& events() const noexcept { return events_; }
    std::int64_t unreadCount() const noexcept { return unreadCount_; }

    // Start-up, once: the stored pairing, the anonymous sign-in, the toast service, then the query
    // when paired. A second call, also during the first, does nothing. A failure passes to the
    // caller and ends it there.
    tw::Future<void> initialize();

    // Pairs with the phone account whose code the user typed: fails with the token's or the
    // pairing request's error, and then changes nothing.
    tw::Future<void> pair(std::string code);

    // Forgets the pairing locally: the query ends, the list and the count are cleared, the stored
    // setting is removed.
    tw::Future<void> unpair();

    void markAllRead();

private:
    friend class testing::AppStateAccess;

    static std::unique_ptr<AppState>& slot();
    void _startEventsStream();
    void listenTo(tw::Stream<std::vector<HookEvent>> events);
    void cancelSubscription();
    void handleSnapshot(std::vector<HookEvent> events);

    std::optional<std::string> pairedUserId_;
    bool isPaired_ = false;
    std::vector<HookEvent> events_;
    std::int64_t unreadCount_ = 0;
    AuthService _auth;
    FirestoreService _firestore;
    NotificationService _notifications;
    bool _initialized = false;
    bool _isFirstSnapshot = true;
    std::optional<tw::StreamSubscription> _subscription;
};

} // namespace tidewink
