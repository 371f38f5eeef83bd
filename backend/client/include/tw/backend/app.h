#pragma once

#include "tw/async/future.h"
#include "tw/backend/options.h"

// The app side of the backend client: the default backend app, over the BackendCorePlugin bridge.
// UI thread. Failures of the native side arrive as tw::PlatformError with its code, such as
// "invalid-argument" or "duplicate-app" (backend/README.md lists them).
namespace tw::backend {

class App {
public:
    // Initialises the default app with `options`; completes once the native side has it and the
    // kept signed-in user, if any, is Auth::instance().currentUser(). Initialising it again with
    // the same options changes nothing.
    static Future<void> initializeApp(BackendOptions options);

    static bool isInitialized() noexcept;
};

} // namespace tw::backend
