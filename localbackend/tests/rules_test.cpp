// The access rules, as the emulator enforces them for the PC's anonymous users.

#include "test_backend.h"
#include "tw/localbackend/phone_app.h"

#include <gtest/gtest.h>

namespace tw::localbackend::testing {
namespace {

// Each test gets a fresh anonymous PC user and two fresh phone users because the backend is
// shared. The other user's event at second 150 falls between this user's 100 and 200, so a leak
// would show up in the middle of the list.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc = signUpAnonymously();
        phoneUser = newPhoneUser();
        otherPhoneUser = newPhoneUser();
        // writeEvent returns the new event's id, kept for comparing query results.
        older = phone.writeEvent(phoneUser,
                                 Fields().setText("title", "older").setTimestamp("timestamp", {100, 0}));
        newer = phone.writeEvent(phoneUser,
                                 Fields().setText("title", "newer").setTimestamp("timestamp", {200, 0}));
        phone.writeEvent(otherPhoneUser, Fields().setTimestamp("timestamp", {150, 0}));
    }

    // Writes pairings/<pc uid> through the admin store, which skips the rules; an update without a
    // precondition creates or replaces the pairing.
    void pairPc(const User& user, const std::string& phone) {
        store().commit(
            nlohmann::json::array({{{"update",
                                     {{"name", store().documentName("pairings/" + user.uid)},
                                      {"fields", {{"userId", firestore::stringValue(phone)}}}}}}}));
    }

    PhoneApp phone{backend().firestore};
    User pc;
    std::string phoneUser, otherPhoneUser, older, newer;
};

TEST_F(RulesTest, PairedUserListsItsPhoneUsersEventsNewestFirst) {
    pairPc(pc, phoneUser);
    const JsonReply reply = queryEvents(pc.idToken, phoneUser);
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // Newest first: 200 before 100, with the other user's event absent.
    EXPECT_EQ(documentIds(reply), (std::vector<std::string>{newer, older}));
}

TEST_F(RulesTest, QueriesForAnyoneElseAreDenied) {
    pairPc(pc, phoneUser);
    const User unpaired = signUpAnonymously();
    // Each case must get 403 with PERMISSION_DENIED; the empty token makes queryEvents send the
    // query unauthenticated.
    struct Case {
        const char* what;
        std::string token;
        std::string userId;
    } cases[] = {
        {"another phone user's events", pc.idToken, otherPhoneUser},
        {"an unpaired PC user", unpaired.idToken, phoneUser},
        {"no sign-in at all", "", phoneUser},
    };
    for (const auto& c : cases) {
        const JsonReply reply = queryEvents(c.token, c.userId);
        EXPECT_EQ(reply.status, 403) << c.what << ": " << reply.body.dump();
        EXPECT_NE(reply.body.dump().find("PERMISSION_DENIED"), std::string::npos) << c.what;
    }
}

// Even a paired PC user with a valid token is refused every commit, every batchGet, and any query
// without the userId filter.
TEST_F(RulesTest, EverythingButTheQueryIsRefusedToClients) {
    pairPc(pc, phoneUser);
    const std::string code = phone.issuePairingCode(phoneUser);
    const std::string base = store().documentsUrlPath();
    const auto write = [&](const std::string& path, const nlohmann::json& fields) {
        return nlohmann::json{
            {"writes", {{{"update", {{"name", store().documentName(path)}, {"fields", fields}}}}}}};
    };
    const nlohmann::json ownEvent = {{"userId", firestore::stringValue(phoneUser)}};
    const nlohmann::json everyEvent = {{"structuredQuery", {{"from", {{{"collectionId", "events"}}}}}}};
    const nlohmann::json everyCode = {{"structuredQuery", {{"from", {{{"collectionId", "pairingCodes"}}}}}}};
    const auto batchGet = [&](const std::string& path) {
        return nlohmann::json{{"documents", {store().documentName(path)}}};
    };
    // A fresh id, so the later check that it was not created cannot be fooled by an older
    // document.
    const std::string strayEvent = newDocumentId();
    struct Case {
        const char* what;
        std::string path;
        nlohmann::json body;
    } cases[] = {
        {"writing an event", base + ":commit", write("events/" + strayEvent, ownEvent)},
        {"changing a visible event", base + ":commit", write("events/" + newer, ownEvent)},
        {"writing its own pairing", base + ":commit", write("pairings/" + pc.uid, ownEvent)},
        {"writing a pairing code", base + ":commit", write("pairingCodes/000000", ownEvent)},
        {"reading one event by id", base + ":batchGet", batchGet("events/" + newer)},
        {"reading its own pairing", base + ":batchGet", batchGet("pairings/" + pc.uid)},
        {"reading a pairing code", base + ":batchGet", batchGet("pairingCodes/" + code)},
        {"listing every event", base + ":runQuery", everyEvent},
        {"listing the pairing codes", base + ":runQuery", everyCode},
    };
    for (const auto& c : cases) {
        // Sent straight through RestClient with the PC's token, so the rules apply, unlike the
        // admin store.
        const JsonReply reply = RestClient(backend().firestore).call("POST", c.path, c.body, pc.idToken);
        EXPECT_EQ(reply.status, 403) << c.what << ": " << reply.body.dump();
    }
    // Nothing of it happened.
    EXPECT_FALSE(store().get("events/" + strayEvent).has_value());
    EXPECT_EQ(firestore::textField(store().get("events/" + newer)->at("fields"), "title"), "newer");
    EXPECT_EQ(firestore::textField(store().get("pairings/" + pc.uid)->at("fields"), "userId"), phoneUser);
}

} // namespace
} // namespace tw::localbackend::testing
