/*
 * Tests AuthService against the local backend: without a user getIdToken fails with "Not
 * authenticated", and signInAnonymously signs up once, after which later calls and a restart take
 * up the kept user.
 */
#include "backend_test_support.h"
#include "services/auth_service.h"
#include "tw/backend/auth.h"
#include "tw/errors.h"

#include <gtest/gtest.h>

namespace {

using tidewink::AuthService;

struct AuthServiceTest : tidewink::testing::BackendTest {
    AuthService auth{tw::backend::Auth::instance()};
};

TEST_F(AuthServiceTest, WithoutAUserTheTokenIsRefusedBeforeAnyRequest) {
    // The backend state folder is new for each test, so no user is kept.
    ASSERT_FALSE(tw::backend::Auth::instance().currentUser()) << "a first start keeps no user";
    auto token = auth.getIdToken();
    ASSERT_TRUE(settle(token));
    try {
        token.get();
        ADD_FAILURE() << "a token without a user";
    } catch (const tw::Exception& error) {
        EXPECT_EQ(error.message(), "Not authenticated");
        EXPECT_STREQ(error.what(), "Exception: Not authenticated");
    }
}

TEST_F(AuthServiceTest, SignsInOnceAndTakesTheKeptUserWithoutARequestAfterwardsAndAfterARestart) {
    const std::string uid = await(auth.signInAnonymously());
    EXPECT_FALSE(uid.empty());
    // A request would sign up another anonymous user, with another id.
    EXPECT_EQ(await(auth.signInAnonymously()), uid);
    EXPECT_FALSE(await(auth.getIdToken()).empty());

    restart();
    // After the restart the user comes back from the backend state folder.
    ASSERT_TRUE(tw::backend::Auth::instance().currentUser());
    AuthService again(tw::backend::Auth::instance());
    EXPECT_EQ(await(again.signInAnonymously()), uid);
    EXPECT_FALSE(await(again.getIdToken()).empty());
}

} // namespace
