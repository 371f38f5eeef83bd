/*
 * Checks AttemptLimiter with a limit of three failures and a 60-second cool-down, driven by
 * explicit time points. begin returns an empty result when an attempt may start and the remaining
 * wait otherwise. Each started attempt is closed by failed, succeeded or abandoned.
 */
#include "attempt_limiter.h"

#include <gtest/gtest.h>

namespace tw::localbackend {
namespace {

using namespace std::chrono_literals;
using Clock = AttemptLimiter::Clock;

class AttemptLimiterTest : public ::testing::Test {
protected:
    AttemptLimiter limiter{{3, 60s}};
    Clock::time_point t0 = Clock::time_point(1000h);

    // Starts an attempt, which must be allowed, and records it as failed.
    void fail(const std::string& user, Clock::time_point at) {
        ASSERT_FALSE(limiter.begin(user, at));
        limiter.failed(user, at);
    }
};

TEST_F(AttemptLimiterTest, RefusesAfterTheLastAllowedFailureUntilTheCooldownEnds) {
    fail("pc", t0);
    fail("pc", t0 + 1s);
    fail("pc", t0 + 2s);
    // The wait runs from the last failure at t0+2s: 60s at that moment, 1s at t0+61s, and none
    // from t0+62s.
    EXPECT_EQ(limiter.begin("pc", t0 + 2s), 60s);
    EXPECT_EQ(limiter.begin("pc", t0 + 61s), 1s);
    EXPECT_FALSE(limiter.begin("other", t0 + 3s)) << "another user is not held back";
    EXPECT_FALSE(limiter.begin("pc", t0 + 62s)) << "after the cool-down the count starts afresh";
    limiter.failed("pc", t0 + 62s);
    fail("pc", t0 + 63s);
    // Only two failures count since the cool-down ended, one short of the limit.
    EXPECT_FALSE(limiter.begin("pc", t0 + 64s));
}

TEST_F(AttemptLimiterTest, SuccessForgetsTheFailures) {
    fail("pc", t0);
    fail("pc", t0);
    ASSERT_FALSE(limiter.begin("pc", t0));
    // Clears both earlier failures, so two more still leave room.
    limiter.succeeded("pc");
    fail("pc", t0);
    fail("pc", t0);
    EXPECT_FALSE(limiter.begin("pc", t0));
}

TEST_F(AttemptLimiterTest, FailuresFurtherApartThanTheCooldownAreForgotten) {
    fail("pc", t0);
    fail("pc", t0 + 30s);
    fail("pc", t0 + 100s); // 70 s after the last one: the earlier two no longer count
    fail("pc", t0 + 110s);
    // Only the failures at 100s and 110s count, two of three, so a new attempt may start.
    EXPECT_FALSE(limiter.begin("pc", t0 + 120s));
}

// begin counts an attempt as soon as it starts, so three running attempts fill the limit before
// any failure is recorded.
TEST_F(AttemptLimiterTest, RunningAttemptsCountUntilTheyEnd) {
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(limiter.begin("pc", t0));
    EXPECT_TRUE(limiter.begin("pc", t0)) << "a fourth parallel attempt would pass the limit";
    limiter.abandoned("pc");
    EXPECT_FALSE(limiter.begin("pc", t0)) << "an abandoned attempt is no failure";
}

} // namespace
} // namespace tw::localbackend
