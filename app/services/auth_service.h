#pragma once

#include "tw/async/future.h"
#include "tw/backend/auth.h"

#include <string>

namespace tidewink {

// The app's wrapper of the authentication client: the anonymous sign-in and the id token that
// pairing sends. Nothing is caught here; the client's errors reach the caller unchanged.
class AuthService {
public:
    explicit AuthService(tw::backend::Auth& auth) : _auth(auth) {}

    // The signed-in user's id. A user the client already has (kept from an earlier run, or signed
    // in before) is taken as it is, without a request; otherwise one anonymous sign-in.
    tw::Future<std::string> signInAnonymously();

    // The current user's id token, renewed by the client when it has expired; the empty text when
    // the client gives none. Fails with tw::Exception "Not authenticated" without a current user,
    // before any request.
    tw::Future<std::string> getIdToken();

private:
    tw::backend::Auth& _auth;
};

} // namespace tidewink
