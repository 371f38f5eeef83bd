// The pairing service against the real emulators.

#include "pairing_service.h"
#include "test_backend.h"
#include "tw/localbackend/phone_app.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tw::localbackend::testing {
namespace {

using namespace pairing_texts;
using ::testing::HasSubstr;

// Each test gets a freshly signed-up anonymous PC user and a new phone user, so pairings from
// other tests do not interfere.
class PairingTest : public ::testing::Test {
protected:
    PhoneApp phone{backend().firestore};
    User pc = signUpAnonymously();
    std::string phoneUser = newPhoneUser();

    // A code that nobody issued: checked against the store, since other tests issue codes too.
    std::string unissuedCode() {
        // Draws codes from 100000 to 999999 until one has no pairingCodes document.
        for (;;) {
            std::string code = std::to_string(100000 + (std::rand() % 900000));
            if (!store().get("pairingCodes/" + code))
                return code;
        }
    }
};

// Every refusal is JSON of the form {"error": text} with the given status.
void expectError(const HttpReply& reply, int status, const char* text) {
    EXPECT_EQ(reply.status, status) << reply.body;
    EXPECT_THAT(reply.contentType, HasSubstr("application/json"));
    EXPECT_EQ(reply.json(), (nlohmann::json{{"error", text}})) << reply.body;
}

// The whole happy path. The pairing document is written with pairedAt, the code is marked usedBy
// this PC, and the PC can then query exactly the phone user's one event.
TEST_F(PairingTest, IssuedCodePairsOnceAndOpensTheEvents) {
    const std::string code = phone.issuePairingCode(phoneUser);
    // The event's timestamp is stamped by the store at commit time.
    const std::string event = phone.writeEvent(phoneUser, Fields().setRequestTime("timestamp"));

    const HttpReply reply = pairWithCode(pc, code);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(reply.json(), (nlohmann::json{{"userId", phoneUser}}));

    const auto pairing = store().get("pairings/" + pc.uid);
    ASSERT_TRUE(pairing);
    EXPECT_EQ(firestore::textField(pairing->at("fields"), "userId"), phoneUser);
    EXPECT_TRUE(firestore::timestampField(pairing->at("fields"), "pairedAt"));
    EXPECT_EQ(firestore::textField(store().get("pairingCodes/" + code)->at("fields"), "usedBy"), pc.uid);
    const JsonReply events = queryEvents(pc.idToken, phoneUser);
    ASSERT_EQ(events.status, 200) << events.body.dump();
    EXPECT_EQ(documentIds(events), std::vector<std::string>{event});

    // Used: neither this PC nor another one gets it again.
    expectError(pairWithCode(pc, code), 410, kUsedCode);
    expectError(pairWithCode(signUpAnonymously(), code), 410, kUsedCode);
}

// A second pairing replaces the first: the PC reads the new user's events and gets 403 for the old
// user's.
TEST_F(PairingTest, PairingAgainMovesThePcToTheNewPhoneUser) {
    ASSERT_EQ(pairWithCode(pc, phone.issuePairingCode(phoneUser)).status, 200);
    const std::string nextUser = newPhoneUser();
    ASSERT_EQ(pairWithCode(pc, phone.issuePairingCode(nextUser)).status, 200);
    EXPECT_EQ(queryEvents(pc.idToken, nextUser).status, 200);
    EXPECT_EQ(queryEvents(pc.idToken, phoneUser).status, 403);
}

// Lifetime 0 makes the code expire as it is issued. Neither an expired nor an unknown code leaves
// a pairing behind.
TEST_F(PairingTest, ExpiredAndUnknownCodesAreRefused) {
    const std::string expired = phone.issuePairingCode(phoneUser, std::chrono::seconds(0));
    expectError(pairWithCode(pc, expired), 410, kExpiredCode);
    expectError(pairWithCode(pc, unissuedCode()), 404, kUnknownCode);
    EXPECT_FALSE(store().get("pairings/" + pc.uid));
}

// The code must be a JSON string of exactly six ASCII digits. A different length, letters, spaces
// or full-width digits give kCodeFormat. A wrong type, a missing field, a non-object or broken
// JSON give kMalformed. A non-JSON content type gets 415, and a 20,000-byte body gets 413.
TEST_F(PairingTest, MalformedRequestsAreRefused) {
    const std::string bearer = "Bearer " + pc.idToken;
    struct Case {
        std::string body;
        std::string contentType;
        int status;
        const char* text;
    } cases[] = {
        {"{\"code\":\"12345\"}", "application/json", 400, kCodeFormat},
        {"{\"code\":\"1234567\"}", "application/json", 400, kCodeFormat},
        {"{\"code\":\"12a456\"}", "application/json", 400, kCodeFormat},
        {"{\"code\":\" 123456\"}", "application/json", 400, kCodeFormat},
        {"{\"code\":\"１２３４５６\"}", "application/json", 400, kCodeFormat}, // full-width digits
        {"{\"code\":123456}", "application/json", 400, kMalformed},
        {"{\"code\":null}", "application/json", 400, kMalformed},
        {"{}", "application/json", 400, kMalformed},
        {"[\"123456\"]", "application/json", 400, kMalformed},
        {"{\"code\":\"123456\"", "application/json", 400, kMalformed},
        {"", "application/json", 400, kMalformed},
        {"{\"code\":\"123456\"}", "text/plain", 415, kNotJson},
        {std::string(20000, ' '), "application/json", 413, kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40) + " as " + c.contentType);
        expectError(postToPairing(bearer, c.body, c.contentType), c.status, c.text);
    }
    // A charset parameter is fine.
    const std::string code = phone.issuePairingCode(phoneUser);
    EXPECT_EQ(postToPairing(bearer, "{\"code\":\"" + code + "\"}", "application/json; charset=utf-8").status,
              200);
}

// Without a Bearer token in the header the answer is kNotSignedIn. A token the authentication
// emulator rejects gives kSignInInvalid, including an unsigned token of its form and the store's
// owner token. Each refusal names Bearer in WWW-Authenticate.
TEST_F(PairingTest, MissingOrBogusTokensAreRefused) {
    const std::string code = phone.issuePairingCode(phoneUser);
    const std::string body = nlohmann::json{{"code", code}}.dump();
    // An unsigned token of the emulator's form, for a user that does not exist.
    const std::string forged =
        "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0."
        "eyJ1c2VyX2lkIjoibm9ib2R5Iiwic3ViIjoibm9ib2R5IiwiYXVkIjoidGlkZXdpbmtjbG91ZCJ9.";
    struct Case {
        std::optional<std::string> authorization;
        const char* text;
    } cases[] = {
        {std::nullopt, kNotSignedIn},           {"Bearer ", kNotSignedIn},
        {"Basic " + pc.idToken, kNotSignedIn},  {pc.idToken, kNotSignedIn},
        {"Bearer not-a-token", kSignInInvalid}, {"Bearer " + forged, kSignInInvalid},
        {"Bearer owner", kSignInInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authorization.value_or("(none)").substr(0, 30));
        const HttpReply reply = postToPairing(c.authorization, body);
        expectError(reply, 401, c.text);
        EXPECT_EQ(reply.wwwAuthenticate, "Bearer");
    }
    // The code is still there for the right PC.
    EXPECT_EQ(pairWithCode(pc, code).status, 200);
}

// Five unknown codes in a row exhaust this PC user's attempts. Even the valid code is then refused
// with 429 and a positive Retry-After, and nothing is paired.
TEST_F(PairingTest, FailedAttemptsAreLimitedPerPcUser) {
    const std::string code = phone.issuePairingCode(phoneUser);
    for (int i = 0; i < 5; ++i)
        expectError(pairWithCode(pc, unissuedCode()), 404, kUnknownCode);

    const HttpReply refused = pairWithCode(pc, code);
    expectError(refused, 429, kTooManyAttempts);
    EXPECT_GT(std::stoi(refused.retryAfter), 0);
    EXPECT_FALSE(store().get("pairings/" + pc.uid));

    // The limit is this PC user's alone, and the refused attempt did not spend the code.
    const User other = signUpAnonymously();
    EXPECT_EQ(pairWithCode(other, code).status, 200);
}

// Two PCs send the same code at once. Exactly one gets 200, the other gets 410 for a used code,
// and only one pairing document exists.
TEST_F(PairingTest, OneCodePairsOnePcWhenTwoRace) {
    const std::string code = phone.issuePairingCode(phoneUser);
    const User a = pc, b = signUpAnonymously();
    // Each request runs on its own thread, so both are in flight together.
    auto first = std::async(std::launch::async, [&] { return pairWithCode(a, code).status; });
    auto second = std::async(std::launch::async, [&] { return pairWithCode(b, code).status; });
    std::vector<int> statuses = {first.get(), second.get()};
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{200, 410}));
    // The two differ when exactly one PC has a pairing.
    EXPECT_NE(store().get("pairings/" + a.uid).has_value(), store().get("pairings/" + b.uid).has_value());
}

// Sign-in succeeds against the real authentication emulator, so only the store fails. Eight 503s
// in a row show the outage is not counted toward the attempt limit. The log note shows the code
// only as 98**** and carries neither the full code nor the token.
TEST_F(PairingTest, AnUnreachableStoreIsUnavailableAndKeepsTheCodeOutOfTheLog) {
    // The real authentication emulator, and nothing on port 1 for the store.
    PairingService::Config config;
    config.auth = backend().auth;
    config.firestore = HostPort{"127.0.0.1", 1};
    PairingService service(config);
    for (int i = 0; i < 8; ++i) {
        const PairingReply reply =
            service.pair("Bearer " + pc.idToken, "application/json", R"({"code":"987654"})");
        EXPECT_EQ(reply.status, 503) << "attempt " << i << ": an outage is no failed attempt";
        EXPECT_EQ(reply.body, (nlohmann::json{{"error", kUnavailable}}));
        EXPECT_THAT(reply.logNote, HasSubstr("98****"));
        EXPECT_EQ(reply.logNote.find("987654"), std::string::npos) << reply.logNote;
        EXPECT_EQ(reply.logNote.find(pc.idToken), std::string::npos);
    }
}

// GET on the root gets 405, and a POST to any other path gets 404.
TEST_F(PairingTest, OnlyPostOnTheRootIsServed) {
    const HttpReply get = postToPairing(std::nullopt, "", "", "GET", "/");
    expectError(get, 405, kOnlyPost);
    expectError(postToPairing("Bearer " + pc.idToken, "{}", "application/json", "POST", "/pair"), 404,
                kNotFound);
}

} // namespace
} // namespace tw::localbackend::testing
