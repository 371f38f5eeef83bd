/*
 * Implements the app-side authentication client as calls on the auth method channel, decoding the
 * native side's JSON answers into users and id tokens. A user is either null or an object with a
 * text uid, and any other shape raises FormatError. setCurrentUser replaces the current user
 * outright, even with none. signInAnonymously changes it only when the answer names a user.
 */
#include "tw/backend/auth.h"

#include "tw/backend/protocol.h"
#include "tw/channels/method_channel.h"
#include "tw/errors.h"

#include <nlohmann/json.hpp>

namespace tw::backend {

namespace {

// Outside the coroutines: GCC 12 miscompiles array temporaries (string literals) in coroutine frames.
Future<nlohmann::json> call(const char* method, nlohmann::json args = nullptr) {
    return MethodChannel(std::string(protocol::authChannel)).invoke(method, std::move(args));
}

nlohmann::json tokenArgs(const std::string& uid, bool forceRefresh) {
    return nlohmann::json{{"uid", uid}, {"forceRefresh", forceRefresh}};
}

nlohmann::json userOf(const nlohmann::json& result) {
    // A non-object answer, or one without "user", gives null, which userFrom reads as no user.
    return result.is_object() ? result.value("user", nlohmann::json()) : nlohmann::json();
}

// {"uid": text} as a user; null as none.
std::optional<User> userFrom(const nlohmann::json& user) {
    if (user.is_null())
        return std::nullopt;
    // The uid's type is checked before it is read, so {"uid": 5} raises FormatError instead of a
    // json type error.
    if (!user.is_object() || !user.value("uid", nlohmann::json()).is_string())
        throw FormatError("auth: a user is {\"uid\": text}, not " + user.dump());
    return User(user["uid"].get<std::string>());
}

std::string notText() {
    return "auth: an id token is a text";
}

} // namespace

Future<std::optional<std::string>> User::getIdToken(bool forceRefresh) const {
    const nlohmann::json token = co_await call("getIdToken", tokenArgs(uid_, forceRefresh));
    if (token.is_null())
        co_return std::nullopt;
    if (!token.is_string())
        throw FormatError(notText());
    co_return token.get<std::string>();
}

Auth& Auth::instance() {
    static Auth auth;
    return auth;
}

void Auth::setCurrentUser(const nlohmann::json& user) {
    currentUser_ = userFrom(user);
}

Future<UserCredential> Auth::signInAnonymously() {
    const nlohmann::json result = co_await call("signInAnonymously");
    UserCredential credential{userFrom(userOf(result))};
    if (credential.user)
        currentUser_ = credential.user;
    co_return credential;
}

} // namespace tw::backend
