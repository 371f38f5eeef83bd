/*
 * Answers the auth channel. Each call is checked on the calling thread, then answered on the
 * bridge state's worker, in arrival order, through the engine's shared backend app. Exceptions
 * thrown on the worker become error replies in answerOnWorker. Malformed getIdToken arguments are
 * refused at once and never reach the worker.
 */
#include "bridge_state.h"
#include "tw/backend/protocol.h"
#include "tw_backend_plugins.h"

namespace {

using namespace tw::backend;
using nlohmann::json;

// Gives every auth method the same no-app error until initializeApp has made the app for this
// engine's state.
std::shared_ptr<native::BackendApp> requireApp(bridges::BridgeState& state) {
    std::shared_ptr<native::BackendApp> app = state.app();
    if (!app)
        throw bridges::BridgeError{std::string(protocol::noAppCode),
                                   "The default app has not been initialised."};
    return app;
}

json userJson(const std::string& uid) {
    return json{{"uid", uid}};
}

// "currentUser" -> {"uid"} or null; "signInAnonymously" -> {"user": {"uid"}};
// "getIdToken" {"uid", "forceRefresh"} -> the token text, or null when the client has none. Every
// call runs on the worker, in the order the calls came.
void handle(bridges::BridgeState& state, const tw::native::MethodCall& call, tw::native::Reply& reply) {
    if (call.method == "currentUser") {
        state.answerOnWorker(std::move(reply), [](bridges::BridgeState& state) {
            const std::optional<std::string> uid = requireApp(state)->auth().currentUid();
            return uid ? userJson(*uid) : json();
        });
    } else if (call.method == "signInAnonymously") {
        state.answerOnWorker(std::move(reply), [](bridges::BridgeState& state) {
            return json{{"user", userJson(requireApp(state)->auth().signInAnonymously())}};
        });
    } else if (call.method == "getIdToken") {
        const json& args = call.args;
        // value() falls back to null for a missing key, and null fails both type tests. An absent
        // key and a wrongly typed one are therefore refused alike.
        if (!args.is_object() || !args.value("uid", json()).is_string() ||
            !args.value("forceRefresh", json()).is_boolean()) {
            reply.error(protocol::invalidArgumentCode,
                        "getIdToken needs {\"uid\": text, \"forceRefresh\": boolean}.");
            return;
        }
        const std::string uid = args["uid"].get<std::string>();
        const bool forceRefresh = args["forceRefresh"].get<bool>();
        // The arguments are copied into the job, because the worker runs it after this call has
        // returned.
        state.answerOnWorker(std::move(reply), [uid, forceRefresh](bridges::BridgeState& state) {
            native::AuthClient& auth = requireApp(state)->auth();
            // Also true when nobody is signed in. A token is handed out only for the user the
            // caller named, never for one who replaced or followed them.
            if (auth.currentUid() != uid)
                throw bridges::BridgeError{std::string(protocol::noCurrentUserCode),
                                           "This user is no longer signed in."};
            const std::optional<std::string> token = auth.idToken(forceRefresh);
            return token ? json(*token) : json();
        });
    } else {
        reply.notImplemented(call.method);
    }
}

} // namespace

extern "C" void RegisterBackendAuthPlugin(TwPluginRegistrar* registrar) {
    bridges::BridgeState::registerMethods(registrar, protocol::authChannel, handle);
}
