/*
 * Tests Toaster, the Future-based wrapper over ToastClient, on a headless UI loop. Completions are
 * posted to the UI thread, so each test drives the loop with settle until the future is ready.
 * failure turns a failed future into its ToastError kind. Standin controls what the library does
 * and records the toasts it receives.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/toast/standin.h"
#include "tw/toast/toaster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using tw::Future;
using tw::toast::ToastError;
using tw::toast::testing::RecordedToast;

const tw::toast::Identity identity{"Tidewink", "com.example.tidewinkdesk",
                                   "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt};

// Members are built in declaration order: `toaster` refers to `client`, so it must be declared
// after it and is destroyed first.
struct ToasterTest : tw::testing::AsyncTest {
    template <class T>
    bool settle(Future<T>& future) {
        // Runs posted UI tasks until the future is ready; the result tells whether that happened.
        return headless.runUntil([&] { return future.isReady(); });
    }
    template <class T>
    std::optional<ToastError::Kind> failure(Future<T>& future) {
        EXPECT_TRUE(settle(future));
        try {
            future.get();
        } catch (const ToastError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    tw::toast::testing::Standin standin;
    tw::toast::ToastClient client;
    tw::toast::Toaster toaster{client};
};

TEST_F(ToasterTest, ToastsDroppedUnawaitedStillReachTheLibraryInCallOrder) {
    auto initialized = toaster.initialize(identity);
    ASSERT_TRUE(settle(initialized));
    ASSERT_TRUE(initialized.get());

    standin.setPaused(1);
    // Futures dropped with unawaited must still hand their toasts over before show returns.
    for (int i = 0; i < 5; ++i)
        tw::unawaited(toaster.show({i, "t" + std::to_string(i), std::nullopt}));
    auto last = toaster.show({99, "last", "body"});
    standin.setPaused(0);
    ASSERT_TRUE(standin.waitFor(6, 10000));
    // The library has seen all six toasts, but the completion is a UI task that has not run yet.
    EXPECT_FALSE(last.isReady()) << "the completion waits for the UI thread";
    ASSERT_TRUE(settle(last));
    last.get();
    ASSERT_EQ(standin.count(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(standin.toast(i), (RecordedToast{i, "t" + std::to_string(i), std::nullopt}));
    EXPECT_EQ(standin.toast(5), (RecordedToast{99, "last", "body"}));
    // None of the dropped futures left an uncaught error.
    EXPECT_THAT(uncaught, testing::IsEmpty());
}

TEST_F(ToasterTest, FailuresArriveThroughTheFuture) {
    auto early = toaster.show({1, "before initialise", std::nullopt});
    // Before any initialize no library is loaded, so the client fails the show itself.
    EXPECT_EQ(failure(early), ToastError::Kind::NotInitialized);

    standin.setFailInitialize(1);
    auto failed = toaster.initialize(identity);
    // A failed initialize has a status with no kind of its own, so kindOf maps it to Internal.
    EXPECT_EQ(failure(failed), ToastError::Kind::Internal);
    standin.setFailInitialize(0);

    standin.setAnswer(0);
    auto no = toaster.initialize(identity);
    ASSERT_TRUE(settle(no));
    EXPECT_FALSE(no.get());
    auto afterNo = toaster.show({1, "after a no", std::nullopt});
    // After a no the library stays loaded but rejects the show as not initialised.
    EXPECT_EQ(failure(afterNo), ToastError::Kind::NotInitialized);

    standin.setAnswer(1);
    auto yes = toaster.initialize(identity);
    ASSERT_TRUE(settle(yes));
    EXPECT_TRUE(yes.get());
    standin.setRefuse(1);
    auto refused = toaster.show({1, "refused", std::nullopt});
    // The refused toast is never recorded.
    EXPECT_EQ(failure(refused), ToastError::Kind::Refused);
    EXPECT_EQ(standin.count(), 0u);
}

TEST_F(ToasterTest, AMissingLibraryFailsInitialise) {
    tw::toast::ToastClient missing("no_such_toast_library");
    tw::toast::Toaster lost(missing);
    auto initialized = lost.initialize(identity);
    // The load failure reaches the caller through the Future, not as a throw from initialize.
    EXPECT_EQ(failure(initialized), ToastError::Kind::Unavailable);
}

} // namespace
