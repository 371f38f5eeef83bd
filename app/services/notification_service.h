#pragma once

#include "models/hook_event.h"
#include "tw/async/future.h"
#include "tw/toast/toaster.h"

#include <cstdint>
#include <string_view>

namespace tidewink {

// The app's wrapper of the desktop toast service: the toast identity once at start-up, then one
// toast per new hook event.
class NotificationService {
public:
    explicit NotificationService(tw::toast::Toaster& plugin = tw::toast::Toaster::shared())
        : _plugin(plugin) {}

    // Hands the toast service the app's identity and waits for its answer. A no still counts as
    // initialised (every toast then fails inside the service, silently); an error of the service
    // passes to the caller and leaves it uninitialised.
    tw::Future<void> initialize();

    // Shows one toast for `event`: its title, and its body when there is one. Does nothing before
    // initialisation. Never fails: every failure of the toast service is dropped. The toast is
    // handed over before the first wait, so toasts keep the order of the calls.
    tw::Future<void> send(HookEvent event);

    // The toast id of an event: the 32-bit FNV-1a hash of the id's UTF-8 bytes, the same for the
    // same id on every run and platform.
    static std::int32_t toastId(std::string_view eventId) noexcept;

    // The identity the app's toasts appear under.
    static tw::toast::Identity identity();

private:
    tw::toast::Toaster& _plugin;
    bool _initialized = false;
};

} // namespace tidewink
