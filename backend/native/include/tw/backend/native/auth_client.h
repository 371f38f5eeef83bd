#pragma once

#include "tw/backend/native/endpoints.h"
#include "tw/backend/native/settings.h"
#include "tw/backend/native/user_store.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace tw::backend::native {

// The authentication client: the current user, anonymous sign-up, and the id token with its
// renewal. Blocking; every call may come from any thread, and several at once.
//
// The signed-in user (id and refresh token) is kept in the state folder and taken up again by the
// next client. The id token lives in memory only; so the first token of a run costs one renewal.
// Neither token is ever written to an output or an error text.
class AuthClient {
public:
    AuthClient(Endpoints endpoints, ClientSettings settings);
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // The signed-in user's id, or nothing. Makes no request.
    std::optional<std::string> currentUid() const;

    // Signs up a new anonymous user, which becomes the current user and is kept, and returns its id.
    // Raises BackendError.
    std::string signInAnonymously();

    // The current user's id token, or nothing without a user. A token with more than
    // renewBeforeExpiry of its life left is handed out as it is; otherwise, or when `forceRefresh`,
    // it is renewed by the refresh token. Callers that ask while a renewal is under way wait for
    // that one instead of starting another. Raises BackendError; a refresh token the backend
    // refuses for good (revoked, user disabled or deleted) signs the user out first.
    std::optional<std::string> idToken(bool forceRefresh = false);

private:
    struct Session {
        std::string uid;
        std::string refreshToken;
        std::string idToken;
        std::chrono::system_clock::time_point expiry{};
    };

    bool fresh(const Session& session) const;
    void keep(const Session& session) const;
    void signOutLocked();

    const Endpoints endpoints_;
    const ClientSettings settings_;
    const UserStore store_;

    mutable std::mutex mutex_;
    std::condition_variable renewed_;
    std::optional<Session> session_;
    bool renewing_ = false;
    // Counts finished renewals, so that a waiter knows whether the one it waited for has ended.
    std::uint64_t renewals_ = 0;
    std::exception_ptr lastRenewalError_;
};

} // namespace tw::backend::native
