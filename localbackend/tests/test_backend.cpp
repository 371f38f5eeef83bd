/*
 * Helpers shared by the integration tests: one lazily built set of endpoints and one admin store
 * reused by every test, anonymous sign-up through the authentication emulator, the PC's event
 * query sent with a user's token, and plain HTTP requests to the pairing service. Admin store
 * writes set up state outside the rules, while RestClient calls carrying an idToken exercise the
 * rules as a client would.
 */
#include "test_backend.h"

#include "tw/localbackend/phone_app.h"

#include <httplib.h>
#include <stdexcept>

namespace tw::localbackend::testing {

// Built on the first call and reused after that; C++ makes this static's initialisation happen
// once, even across threads.
const Endpoints& backend() {
    static const Endpoints endpoints = Endpoints::fromTestEnvironment();
    return endpoints;
}

FirestoreAdmin& store() {
    // Built from backend() on first use, so the endpoints always exist before the admin store.
    static FirestoreAdmin admin(backend().firestore);
    return admin;
}

User signUpAnonymously() {
    const JsonReply reply = RestClient(backend().auth)
                                .call("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test",
                                      {{"returnSecureToken", true}});
    // Throws on a failed reply, so callers only ever get a user with a uid and a token.
    throwUnlessOk(reply);
    return User{reply.body.at("localId").get<std::string>(), reply.body.at("idToken").get<std::string>()};
}

std::string newPhoneUser() {
    return "phone-" + newDocumentId();
}

JsonReply queryEvents(const std::string& idToken, const std::string& userId) {
    const nlohmann::json query = {
        {"structuredQuery",
         {{"from", {{{"collectionId", "events"}}}},
          {"where",
           {{"fieldFilter",
             {{"field", {{"fieldPath", "userId"}}}, {"op", "EQUAL"}, {"value", {{"stringValue", userId}}}}}}},
          {"orderBy", {{{"field", {{"fieldPath", "timestamp"}}}, {"direction", "DESCENDING"}}}},
          {"limit", 500}}}};
    return RestClient(backend().firestore)
        .call("POST", store().documentsUrlPath() + ":runQuery", query, idToken);
}

// A runQuery reply is an array of elements, and those without "document" are skipped. The id is
// the text after the last slash, e.g. ".../documents/events/abc" gives "abc".
std::vector<std::string> documentIds(const JsonReply& reply) {
    std::vector<std::string> ids;
    for (const auto& element : reply.body) {
        if (!element.contains("document"))
            continue;
        const std::string name = element["document"]["name"];
        ids.push_back(name.substr(name.rfind('/') + 1));
    }
    return ids;
}

nlohmann::json HttpReply::json() const {
    return nlohmann::json::parse(body);
}

HttpReply postToPairing(const std::optional<std::string>& authorization, const std::string& body,
                        const std::string& contentType, const std::string& method, const std::string& path) {
    const std::string& url = backend().pairingUrl;
    const std::string prefix = "http://";
    if (url.rfind(prefix, 0) != 0)
        throw std::runtime_error("unexpected pairing URL " + url);
    const HostPort address = HostPort::parse(url.substr(prefix.size()));
    httplib::Client client(address.host, address.port);
    client.set_read_timeout(30);
    httplib::Headers headers;
    if (authorization)
        headers.emplace("Authorization", *authorization);
    httplib::Result result =
        method == "POST" ? client.Post(path, headers, body, contentType.c_str()) : client.Get(path, headers);
    if (!result)
        throw std::runtime_error("no answer from the pairing service: " + httplib::to_string(result.error()));
    return HttpReply{result->status, result->get_header_value("Content-Type"),
                     result->get_header_value("Retry-After"), result->get_header_value("WWW-Authenticate"),
                     result->body};
}

HttpReply pairWithCode(const User& pc, const std::string& code) {
    // Sends the PC's token as a Bearer credential with the body {"code": code}.
    return postToPairing("Bearer " + pc.idToken, nlohmann::json{{"code", code}}.dump());
}

} // namespace tw::localbackend::testing
