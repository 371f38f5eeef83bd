#include "services/notification_service.h"

#include <bit>

namespace tidewink {

namespace {

constexpr const char* displayName = "Tidewink";
constexpr const char* appUserModelId = "com.tidewink.tidewinkdesk";
constexpr const char* activatorGuid = "19aa5c0a-8e8b-43f8-b518-55cf8a0bbbfd";

tw::toast::Toast toastFor(const HookEvent& event) {
    tw::toast::Toast toast;
    toast.id = NotificationService::toastId(event.id());
    toast.title = event.title();
    if (!event.body().empty())
        toast.body = event.body();
    return toast;
}

} // namespace

tw::toast::Identity NotificationService::identity() {
    // No icon and no click handler: a click on a toast reaches nothing of the app.
    return tw::toast::Identity{displayName, appUserModelId, activatorGuid, std::nullopt};
}

std::int32_t NotificationService::toastId(std::string_view eventId) noexcept {
    std::uint32_t hash = 2166136261u;
    for (char c : eventId) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return std::bit_cast<std::int32_t>(hash);
}

tw::Future<void> NotificationService::initialize() {
    // The answer does not matter: after a no the service fails each toast, which send drops.
    co_await _plugin.initialize(identity());
    _initialized = true;
}

tw::Future<void> NotificationService::send(HookEvent event) {
    if (!_initialized)
        co_return;
    try {
        co_await _plugin.show(toastFor(event));
    } catch (...) {
        // A toast that cannot be shown is not worth more than its absence.
    }
}

} // namespace tidewink
