/*
 * Handles the core channel's one method, initializeApp. The options are decoded on the calling
 * thread, so malformed ones get an invalid-argument reply at once. The app itself is made on the
 * worker, where reading the kept user from disk happens.
 */
#include "bridge_state.h"
#include "tw/backend/options.h"
#include "tw/backend/protocol.h"
#include "tw_backend_plugins.h"

namespace {

using namespace tw::backend;

// "initializeApp" {"options": {...}}: makes the default app, whose kept user is read from disk, and
// answers null.
void handle(bridges::BridgeState& state, const tw::native::MethodCall& call, tw::native::Reply& reply) {
    if (call.method != "initializeApp") {
        reply.notImplemented(call.method);
        return;
    }
    BackendOptions options;
    try {
        // Arguments that are not an object pass null to decodeOptions. Whatever it throws becomes
        // the invalid-argument reply.
        options =
            decodeOptions(call.args.is_object() ? call.args.value("options", nlohmann::json()) : nullptr);
    } catch (const std::exception& error) {
        reply.error(protocol::invalidArgumentCode, error.what());
        return;
    }
    state.answerOnWorker(std::move(reply), [options](bridges::BridgeState& state) {
        // A repeated call with equal options keeps the existing app. Different options throw the
        // duplicate-app error, which answerOnWorker turns into the reply.
        state.initialize(options);
        return nlohmann::json();
    });
}

} // namespace

void RegisterBackendCorePlugin(TwPluginRegistrar* registrar) {
    bridges::BridgeState::registerMethods(registrar, protocol::coreChannel, handle);
}
