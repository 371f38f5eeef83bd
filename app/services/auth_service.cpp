#include "services/auth_service.h"

#include "tw/errors.h"

namespace tidewink {

namespace {

// Outside the coroutines: GCC 12 miscompiles array temporaries (string literals) in coroutine frames.
tw::Exception notAuthenticated() {
    return tw::Exception("Not authenticated");
}

tw::TypeError noUserInResult() {
    return tw::TypeError("the anonymous sign-in gave no user");
}

} // namespace

tw::Future<std::string> AuthService::signInAnonymously() {
    if (const auto& user = _auth.currentUser())
        co_return user->uid();
    tw::backend::UserCredential credential = co_await _auth.signInAnonymously();
    if (!credential.user)
        throw noUserInResult();
    co_return credential.user->uid();
}

tw::Future<std::string> AuthService::getIdToken() {
    if (!_auth.currentUser())
        throw notAuthenticated();
    // A copy: the client may replace its current user while the token is on its way.
    const tw::backend::User user = *_auth.currentUser();
    std::optional<std::string> token = co_await user.getIdToken();
    co_return token.value_or(std::string());
}

} // namespace tidewink
