/*
 * Tests futures built from coroutines and completers on a headless engine. Coroutines start
 * eagerly, every continuation runs as a new UI task (so run() or advanceClock is needed to see
 * it), errors travel through co_await, and a failed future nobody observes is reported once. Each
 * of the fixture's coroutines holds a Counted, so tests can check that their frames were
 * destroyed.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;
using tw::Completer;
using tw::Future;
using tw::testing::Counted;

namespace {

struct Futures : tw::testing::AsyncTest {
    std::vector<std::string> log;

    Future<int> immediate(int value) {
        Counted frame;
        co_return value;
    }

    Future<int> waitFor(Future<int> inner, std::string name) {
        Counted frame;
        log.push_back(name + " before");
        int value = co_await std::move(inner);
        log.push_back(name + " after");
        co_return value + 1;
    }

    Future<void> failAfter(std::chrono::milliseconds wait, std::string message) {
        Counted frame;
        co_await tw::delay(wait);
        throw tw::Exception(message);
    }

    Future<void> failNow(std::string message) {
        Counted frame;
        throw tw::Exception(message);
        // The co_return makes this a coroutine, so the throw fails the returned future instead of
        // leaving the call.
        co_return;
    }
};

TEST_F(Futures, StartsEagerlyAndRunsUntilItsFirstAwait) {
    Completer<int> completer;
    Future<int> f = waitFor(completer.future(), "outer");
    EXPECT_THAT(log, ElementsAre("outer before"));
    EXPECT_FALSE(f.isReady());
    completer.complete(1);
    EXPECT_THAT(log, ElementsAre("outer before")) << "complete() never runs the continuation itself";
    run();
    EXPECT_THAT(log, ElementsAre("outer before", "outer after"));
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), 2);
}

TEST_F(Futures, AwaitingAnAlreadyCompleteFutureStillContinuesInANewTask) {
    Future<int> f = waitFor(immediate(41), "outer");
    EXPECT_THAT(log, ElementsAre("outer before"));
    EXPECT_FALSE(f.isReady());
    // Exactly one task: the resume of the outer coroutine after immediate(41) had already
    // completed; 41 + 1 gives 42.
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(f.get(), 42);
    EXPECT_EQ(Counted::alive, 0) << "both frames ended";
}

TEST_F(Futures, ExceptionsTravelUpAChainOfAwaits) {
    auto middle = [this]() -> Future<int> {
        co_await failAfter(5ms, "deep");
        co_return 1;
    };
    auto top = [&]() -> Future<std::string> {
        try {
            co_await middle();
        } catch (const tw::Exception& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return std::string("not thrown");
    };
    Future<std::string> f = top();
    // The test expects advanceClock to fire the timer and also run the continuations it queues
    // through failAfter, middle and top, so f is ready without run().
    headless.advanceClock(5ms);
    ASSERT_TRUE(f.isReady());
    // The expected text shows that tw::Exception's what() begins with "Exception: ".
    EXPECT_EQ(f.get(), "caught Exception: deep");
    EXPECT_TRUE(uncaught.empty()) << "an error that was caught is nobody's uncaught error";

    // waitFor never catches, so the error reaches uncaughtChain; get() rethrows it, which observes
    // it and keeps it out of the report.
    Future<int> uncaughtChain = waitFor(middle(), "chain");
    headless.advanceClock(5ms);
    EXPECT_THROW(uncaughtChain.get(), tw::Exception);
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(Futures, ADroppedFutureThatFailsIsReportedExactlyOnce) {
    struct Case {
        const char* name;
        std::function<void(Futures&)> act;
    };
    // Each case must end with the failure reported once, whichever order of dropping and failing
    // it takes.
    const std::vector<Case> cases = {
        {"dropped before it fails",
         [](Futures& t) {
             tw::unawaited(t.failAfter(10ms, "later"));
             t.headless.advanceClock(10ms);
         }},
        {"dropped after it failed",
         [](Futures& t) {
             Future<void> f = t.failAfter(10ms, "later");
             t.headless.advanceClock(10ms);
             // f is destroyed at the end of this lambda, after the failure, and only then is the
             // error reported.
             EXPECT_TRUE(t.uncaught.empty()) << "still held, so not yet uncaught";
         }},
        {"failed synchronously",
         [](Futures& t) {
             tw::unawaited(t.failNow("later"));
         }},
        {"dropped awaiter of a failing future",
         [](Futures& t) {
             // Only the outer future is dropped; the inner one is awaited, so its error passes
             // into passOn's future and the report comes from that one alone.
             auto passOn = [&t]() -> Future<void> {
                 co_await t.failAfter(10ms, "later");
             };
             tw::unawaited(passOn());
             t.headless.advanceClock(10ms);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so the captured reports are cleared each round, and
        // Counted::alive must be back at 0 after each.
        uncaught.clear();
        c.act(*this);
        run();
        EXPECT_THAT(uncaught, ElementsAre("Exception: later"));
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST_F(Futures, SucceedingOrObservedFuturesAreNotReported) {
    tw::unawaited(immediate(1));
    auto passes = [&]() -> Future<void> {
        co_await tw::delay(3ms);
    };
    tw::unawaited(passes());
    {
        // get() observes the error, so dropping the future at the end of the scope reports
        // nothing.
        Future<void> observed = failNow("seen");
        EXPECT_THROW(observed.get(), tw::Exception);
    }
    headless.advanceClock(3ms);
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(Futures, ADestroyedCompleterBreaksItsPromise) {
    std::string seen;
    auto waiter = [&](Future<void> f) -> Future<void> {
        try {
            co_await std::move(f);
        } catch (const tw::BrokenPromise& e) {
            seen = e.what();
        }
    };
    // The completer dies at the end of this lambda without completing, so waiter catches
    // BrokenPromise once run() resumes it.
    Future<void> done = [&] {
        Completer<void> completer;
        return waiter(completer.future());
    }();
    run();
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(seen, "Broken promise: the completer was destroyed before it completed its future");

    std::optional<Completer<int>> dropped(std::in_place);
    // The future is dropped before the completer breaks its promise, so the report happens at
    // once, without run().
    tw::unawaited(dropped->future());
    dropped.reset();
    EXPECT_THAT(uncaught, ElementsAre(testing::HasSubstr("Broken promise")));
}

TEST_F(Futures, ACompleterCompletesOnceAndItsFutureIsTakenOnce) {
    Completer<std::unique_ptr<int>> completer;
    Future<std::unique_ptr<int>> f = completer.future();
    // A second future() throws logic_error before unawaited is reached.
    EXPECT_THROW(tw::unawaited(completer.future()), std::logic_error);
    completer.complete(std::make_unique<int>(7));
    EXPECT_THROW(completer.complete(std::make_unique<int>(8)), std::logic_error);
    EXPECT_THROW(completer.completeError(std::make_exception_ptr(tw::Exception("x"))), std::logic_error);
    EXPECT_EQ(*f.get(), 7);
}

TEST_F(Futures, DelayFollowsTheEngineClock) {
    auto timed = [&]() -> Future<void> {
        log.push_back("start");
        co_await tw::delay(100ms);
        // now() is in microseconds; dividing by 1000 logs whole milliseconds, 100 after the two
        // advances.
        log.push_back("at " + std::to_string(tw::ui::now().count() / 1000));
    };
    Future<void> f = timed();
    // One millisecond short of the delay, so the coroutine is still waiting.
    headless.advanceClock(99ms);
    EXPECT_THAT(log, ElementsAre("start"));
    headless.advanceClock(1ms);
    EXPECT_THAT(log, ElementsAre("start", "at 100"));
    EXPECT_TRUE(f.isReady());
}

TEST_F(Futures, GetOnAPendingFutureIsAnError) {
    Completer<int> completer;
    Future<int> f = completer.future();
    EXPECT_THROW(f.get(), std::logic_error);
    completer.complete(3);
    EXPECT_EQ(f.get(), 3);
}

// A plain test without the fixture, so no handler is installed and the default output to standard
// error is what gets captured.
TEST(UncaughtErrorReport, WritesOneLineToStandardErrorByDefault) {
    testing::internal::CaptureStderr();
    tw::reportUncaughtError(std::make_exception_ptr(tw::Exception("Not authenticated")));
    // A thrown int is no std::exception, so describeError gives "unknown error".
    tw::reportUncaughtError(std::make_exception_ptr(42));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Uncaught error: Exception: Not authenticated\nUncaught error: unknown error\n");
}

} // namespace
