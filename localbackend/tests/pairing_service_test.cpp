// The pairing service's answers that need no running backend.

#include "pairing_service.h"

#include <gtest/gtest.h>

namespace tw::localbackend {
namespace {

// Nothing listens on port 1 of the loopback address: every call is refused at once.
PairingService::Config unreachableBackend() {
    PairingService::Config config;
    config.auth = HostPort{"127.0.0.1", 1};
    config.firestore = HostPort{"127.0.0.1", 1};
    return config;
}

// Eight calls in a row all get 503. If outages counted as failed attempts, the limiter would
// refuse later calls with 429. The bearer token must not show up in the log note.
TEST(PairingServiceTest, ABackendThatCannotBeReachedIsUnavailableNotAFailedAttempt) {
    PairingService service(unreachableBackend());
    for (int i = 0; i < 8; ++i) {
        const PairingReply reply =
            service.pair("Bearer some-token", "application/json", R"({"code":"123456"})");
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(reply.body, (nlohmann::json{{"error", pairing_texts::kUnavailable}}));
        EXPECT_EQ(reply.logNote.find("some-token"), std::string::npos) << "tokens never reach the log";
    }
}

// Any call that reached the network here would end in 503. Getting 401 shows that a missing, empty
// or non-Bearer authorization is refused before any call.
TEST(PairingServiceTest, NoTokenIsRefusedBeforeAnyCall) {
    PairingService service(unreachableBackend());
    for (const char* authorization : {"", "Bearer", "Bearer ", "Bearer    ", "Token abc"}) {
        const PairingReply reply = service.pair(authorization, "application/json", R"({"code":"123456"})");
        EXPECT_EQ(reply.status, 401) << authorization;
        EXPECT_EQ(reply.body, (nlohmann::json{{"error", pairing_texts::kNotSignedIn}}));
    }
}

} // namespace
} // namespace tw::localbackend
