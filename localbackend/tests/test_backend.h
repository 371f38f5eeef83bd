#pragma once

// What the integration tests share: the fixture's backend, anonymous users, the event query as the
// PC runs it, and requests to the pairing service.

#include "tw/localbackend/endpoints.h"
#include "tw/localbackend/firestore_admin.h"
#include "tw/localbackend/rest_client.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tw::localbackend::testing {

const Endpoints& backend();

struct User {
    std::string uid;
    std::string idToken;
};

// A new anonymous user of the authentication emulator, as the PC signs in.
User signUpAnonymously();

// A fresh phone user id: tests share one backend, so every test makes its own users.
std::string newPhoneUser();

// The PC's event query (userId equal, timestamp descending, limit 500) with `idToken`, or unauthenticated
// when it is empty.
JsonReply queryEvents(const std::string& idToken, const std::string& userId);

// The ids of a successful query's documents, in order.
std::vector<std::string> documentIds(const JsonReply& reply);

// One request to the pairing service. No Authorization header when `authorization` is nullopt.
struct HttpReply {
    int status = 0;
    std::string contentType;
    std::string retryAfter;
    std::string wwwAuthenticate;
    std::string body;
    nlohmann::json json() const;
};
HttpReply postToPairing(const std::optional<std::string>& authorization, const std::string& body,
                        const std::string& contentType = "application/json",
                        const std::string& method = "POST", const std::string& path = "/");
HttpReply pairWithCode(const User& pc, const std::string& code);

FirestoreAdmin& store();

} // namespace tw::localbackend::testing
