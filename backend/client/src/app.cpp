/*
 * Initialises the default app over the core channel, then asks the auth channel for the kept user
 * and records it before marking the app initialised.
 */
#include "tw/backend/app.h"

#include "tw/backend/auth.h"
#include "tw/backend/protocol.h"
#include "tw/channels/method_channel.h"

namespace tw::backend {

namespace {

// Set only at the end of initializeApp; if either call fails, the steps after it do not run, so
// this stays false.
bool initialized = false;

// Outside the coroutine: GCC 12 miscompiles array temporaries (string literals) in coroutine frames.
Future<nlohmann::json> initializeCall(const BackendOptions& options) {
    return MethodChannel(std::string(protocol::coreChannel))
        .invoke("initializeApp", nlohmann::json{{"options", encodeOptions(options)}});
}

Future<nlohmann::json> currentUserCall() {
    return MethodChannel(std::string(protocol::authChannel)).invoke("currentUser");
}

} // namespace

Future<void> App::initializeApp(BackendOptions options) {
    co_await initializeCall(options);
    const nlohmann::json user = co_await currentUserCall();
    Auth::instance().setCurrentUser(user);
    initialized = true;
}

bool App::isInitialized() noexcept {
    return initialized;
}

} // namespace tw::backend
