#pragma once

#include "tw/async/future.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

// The app side of the authentication client, over the BackendAuthPlugin bridge. UI thread; every
// request waits for the network on the native side's threads, never on this one. Failures arrive
// as tw::PlatformError with the client's code ("network-request-failed", "admin-only-operation",
// "no-app", ...).
namespace tw::backend {

class User {
public:
    explicit User(std::string uid) : uid_(std::move(uid)) {}

    const std::string& uid() const noexcept { return uid_; }

    // The user's id token: the valid one the client holds, or a renewed one when it has expired
    // or `forceRefresh` asks for it; nothing when the client gives none. Fails with
    // "no-current-user" once this user is no longer the signed-in one.
    Future<std::optional<std::string>> getIdToken(bool forceRefresh = false) const;

private:
    std::string uid_;
};

struct UserCredential {
    std::optional<User> user;
};

class Auth {
public:
    // The authentication client of the default app.
    static Auth& instance();

    // The signed-in user, as last learnt from the native side: at initializeApp and at each
    // sign-in. Makes no request.
    const std::optional<User>& currentUser() const noexcept { return currentUser_; }

    // Signs up a new anonymous user, who becomes the current user (and is kept between runs).
    Future<UserCredential> signInAnonymously();

private:
    friend class App;
    Auth() = default;
    void setCurrentUser(const nlohmann::json& user);

    std::optional<User> currentUser_;
};

} // namespace tw::backend
