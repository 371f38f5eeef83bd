// FirestoreService::pairDevice against the local backend's own pairing service: codes issued on the
// phone's side, id tokens of the authentication emulator.

#include "async_http_test.h"
#include "pairing_outcome.h"
#include "services/firestore_service.h"
#include "tw/backend/testing/local_backend.h"
#include "tw/http/client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using tidewink::testing::appError;
using tidewink::testing::Outcome;
using tidewink::testing::outcomeOf;
using tidewink::testing::paired;
using tw::backend::testing::localBackend;
using tw::backend::testing::phone;
using tw::backend::testing::uniqueId;

struct PairingWithTheLocalBackend : tw::http::testserver::AsyncHttpTest {
    // Points the app's pairing requests at the local backend's pairing service for each test; the
    // destructor clears the address with an empty string.
    PairingWithTheLocalBackend() { tidewink::testing::setPairingUrl(localBackend().pairingUrl); }
    ~PairingWithTheLocalBackend() override { tidewink::testing::setPairingUrl(""); }

    // A new anonymous user's id token, straight from the authentication emulator.
    static std::string signUp() {
        // A blocking POST to the authentication emulator's sign-up endpoint. returnSecureToken
        // makes the answer carry idToken, and at() throws if it is missing.
        tw::http::Request request;
        request.method = "POST";
        request.url = "http://" + localBackend().auth.str() +
                      "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test-key";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = R"({"returnSecureToken":true})";
        tw::http::Response response = tw::http::send(request);
        EXPECT_EQ(response.status, 200) << response.body;
        return nlohmann::json::parse(response.body).at("idToken").get<std::string>();
    }

    Outcome pairDevice(const std::string& code, const std::string& idToken) {
        // Runs the async pairing to completion; a future that is not ready in time becomes the
        // outcome "unfinished" instead of being read.
        tw::Future<std::string> future = service.pairDevice(code, idToken);
        if (!runUntilReady(future))
            return {"unfinished", ""};
        return outcomeOf(future);
    }

    tidewink::FirestoreService service{tw::backend::Firestore::instance()};
};

TEST_F(PairingWithTheLocalBackend, AnIssuedCodePairsOnce) {
    const std::string token = signUp();
    const std::string phoneUser = uniqueId("phone");
    const std::string code = phone().issuePairingCode(phoneUser);
    // The first use pairs with the phone user the code was issued for; a second use of the same
    // code is refused as already used.
    EXPECT_EQ(pairDevice(code, token), paired(phoneUser));
    EXPECT_EQ(pairDevice(code, token), appError("Dieser Code wurde bereits verwendet. Bitte auf dem iPhone "
                                                "einen neuen Code erzeugen."));
}

TEST_F(PairingWithTheLocalBackend, TheServicesRefusalsArriveAsItsMessages) {
    const std::string token = signUp();
    const std::string code = phone().issuePairingCode(uniqueId("phone"));
    // Five digits are refused by length. A leading space gets the same refusal because the code is
    // sent untrimmed. A bad token and an empty token each get their own message.
    EXPECT_EQ(pairDevice("12345", token), appError("Der Code besteht aus 6 Ziffern."));
    EXPECT_EQ(pairDevice(" " + code, token), appError("Der Code besteht aus 6 Ziffern.")) << "sent untrimmed";
    EXPECT_EQ(pairDevice(code, "not-a-token"), appError("Anmeldung ung\xC3\xBCltig oder abgelaufen."));
    EXPECT_EQ(pairDevice(code, ""), appError("Nicht angemeldet."));
}

} // namespace
