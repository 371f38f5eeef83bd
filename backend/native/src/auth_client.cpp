/*
 * Keeps one signed-in session (user id, refresh token, id token and its expiry) behind a mutex,
 * loads the kept user when built, and saves the user through the UserStore whenever a new refresh
 * token arrives. signInAnonymously() replaces the session with a new account. idToken() returns
 * the current id token or renews it; only one renewal runs at a time, and other callers wait for
 * its outcome. Answers are read through answerOf() and textOf(), so a missing or empty member
 * becomes a transient error and never a half-filled session.
 */
#include "tw/backend/native/auth_client.h"

#include "tw/backend/native/backend_error.h"
#include "tw/backend/native/rest.h"

#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>

namespace tw::backend::native {

namespace {

using nlohmann::json;
using Severity = BackendError::Severity;
constexpr auto authService = BackendError::Service::Auth;

// Transient with status 200: the request got through but its answer lacks what is needed, so
// callers retry it as they would a lost connection.
BackendError malformed(const char* what) {
    return BackendError(authService, "internal-error",
                        std::string("The authentication service's answer is not understood: ") + what,
                        Severity::Transient, 200);
}

// The answer's members, read by name: each must be a non-empty text.
std::string textOf(const json& answer, const char* name) {
    auto it = answer.find(name);
    if (it == answer.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw malformed(name);
    return it->get<std::string>();
}

// The lifetime comes as decimal text: "3600" gives 3600 s, while trailing characters, a value out
// of range, zero or a negative number are rejected as malformed.
std::chrono::seconds lifetimeOf(const json& answer, const char* name) {
    const std::string text = textOf(answer, name);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0)
        throw malformed(name);
    return std::chrono::seconds(seconds);
}

// Any status but 200 becomes the error its body describes. A body that is not JSON parses to a
// discarded value, which is not an object and so is reported as malformed.
json answerOf(const tw::http::Response& response) {
    if (response.status != 200)
        throw errorFromResponse(authService, response.status, response.body);
    json answer = json::parse(response.body, nullptr, false);
    if (!answer.is_object())
        throw malformed("not a JSON object");
    return answer;
}

// Renewal failures after which the refresh token will never work again.
bool endsTheSession(const BackendError& error) {
    // These are the dashed, lower-case codes that errorFromResponse builds from the service's
    // messages, so they must stay in that form.
    const std::string& code = error.code();
    return code == "invalid-refresh-token" || code == "token-expired" || code == "user-disabled" ||
           code == "user-not-found" || code == "missing-refresh-token" || code == "invalid-grant-type";
}

// The token is percent-encoded so that a '+', '&' or '=' in it cannot alter or split the form
// fields.
std::string formBody(const std::string& refreshToken) {
    return "grant_type=refresh_token&refresh_token=" + percentEncoded(refreshToken);
}

} // namespace

// A kept user starts with an empty id token and no expiry, so fresh() is false and the first
// idToken() call renews before anything is sent.
AuthClient::AuthClient(Endpoints endpoints, ClientSettings settings)
    : endpoints_(std::move(endpoints)), settings_(std::move(settings)),
      store_(settings_.stateDirectory, endpoints_.authIdentity) {
    if (std::optional<StoredUser> kept = store_.load())
        session_ = Session{kept->uid, kept->refreshToken, {}, {}};
}

std::optional<std::string> AuthClient::currentUid() const {
    std::lock_guard lock(mutex_);
    if (!session_)
        return std::nullopt;
    return session_->uid;
}

// The request runs without the lock; only replacing and saving the session hold it. A renewal of
// the previous user that is still running then finds sameSession false and leaves the new session
// alone.
std::string AuthClient::signInAnonymously() {
    const tw::http::Response response =
        post(authService, endpoints_.signUpUrl, "application/json", R"({"returnSecureToken":true})", nullptr,
             settings_.requestTimeout);
    const json answer = answerOf(response);
    Session session{textOf(answer, "localId"), textOf(answer, "refreshToken"), textOf(answer, "idToken"),
                    settings_.now() + lifetimeOf(answer, "expiresIn")};
    std::lock_guard lock(mutex_);
    session_ = session;
    keep(session);
    return session.uid;
}

// With the default five minutes, a token with four minutes left counts as stale and is renewed,
// while one with six minutes left is returned as it is.
bool AuthClient::fresh(const Session& session) const {
    return !session.idToken.empty() && settings_.now() + settings_.renewBeforeExpiry < session.expiry;
}

void AuthClient::keep(const Session& session) const {
    try {
        store_.save(StoredUser{session.uid, session.refreshToken});
    } catch (const std::exception& error) {
        // The user stays signed in for this run; only the next run will have to sign in again.
        std::cerr << "tidewink backend: could not keep the signed-in user: " << error.what() << "\n";
    }
}

void AuthClient::signOutLocked() {
    session_.reset();
    store_.clear();
}

// forceRefresh renews even a fresh token; the document store asks for this after an
// unauthenticated answer.
std::optional<std::string> AuthClient::idToken(bool forceRefresh) {
    std::unique_lock lock(mutex_);
    if (!session_)
        return std::nullopt;
    if (!forceRefresh && fresh(*session_))
        return session_->idToken;
    // renewals_ grows by one each time a renewal finishes, so waiting for renewals_ + 1 waits
    // exactly for the renewal now under way and then takes its error or its session.
    if (renewing_) {
        // Another caller's renewal is under way: its outcome is ours.
        const std::uint64_t awaited = renewals_ + 1;
        renewed_.wait(lock, [&] { return renewals_ >= awaited; });
        if (lastRenewalError_)
            std::rethrow_exception(lastRenewalError_);
        if (!session_)
            return std::nullopt;
        return session_->idToken;
    }

    // renewing_ is set before the lock is released, so callers arriving during the request wait
    // instead of starting a second one with the same refresh token.
    renewing_ = true;
    const std::string uid = session_->uid;
    const std::string refreshToken = session_->refreshToken;
    lock.unlock();

    std::exception_ptr failure;
    std::optional<Session> renewed;
    try {
        const tw::http::Response response =
            post(authService, endpoints_.tokenUrl, "application/x-www-form-urlencoded",
                 formBody(refreshToken), nullptr, settings_.requestTimeout);
        const json answer = answerOf(response);
        renewed = Session{textOf(answer, "user_id"), textOf(answer, "refresh_token"),
                          textOf(answer, "id_token"), settings_.now() + lifetimeOf(answer, "expires_in")};
    } catch (...) {
        failure = std::current_exception();
    }

    // The outcome is recorded under the lock before notify_all, so every waiter woken reads this
    // renewal's error or session.
    lock.lock();
    renewing_ = false;
    ++renewals_;
    lastRenewalError_ = nullptr;
    // Unless the user was replaced by a sign-in meanwhile, the outcome applies to the session.
    const bool sameSession = session_ && session_->uid == uid && session_->refreshToken == refreshToken;
    // The failure is rethrown only to inspect it: a BackendError that ends the session signs the
    // user out, any other failure is passed on as it is, and both reach the caller and all
    // waiters.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const BackendError& error) {
            if (sameSession && endsTheSession(error))
                signOutLocked();
        } catch (...) {
        }
        lastRenewalError_ = failure;
    } else if (renewed->uid != uid) {
        // The kept file paired one user's id with another's token: trust neither.
        if (sameSession)
            signOutLocked();
        lastRenewalError_ = std::make_exception_ptr(BackendError(
            authService, "user-mismatch",
            "The kept user's token belongs to another user; the user was signed out.", Severity::Permanent));
    } else if (sameSession) {
        // Only a rotated refresh token is written to disk; an unchanged one needs no write.
        const bool rotated = renewed->refreshToken != session_->refreshToken;
        session_ = *renewed;
        if (rotated)
            keep(*session_);
    }
    renewed_.notify_all();
    if (lastRenewalError_)
        std::rethrow_exception(lastRenewalError_);
    // Empty after a sign-out above. If a sign-in replaced the user meanwhile, this renewal is
    // dropped and the caller gets the new session's token.
    if (!session_)
        return std::nullopt;
    return session_->idToken;
}

} // namespace tw::backend::native
