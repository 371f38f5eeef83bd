/*
 * Tests that a MethodChannel call reaches the native handler set on the headless engine's
 * messenger, and that its result or any failure comes back to a coroutine awaiting it. The
 * fixture's callAndWait runs the headless engine until the coroutine has recorded an outcome. It
 * flattens a result, a platform error or any other exception into one string, so each case is
 * checked with a single equality. The handlers reply at once, later from another thread, with an
 * error, by throwing or not at all. The last two tests check that a reply is queued rather than
 * delivered inside invoke, and that a pending call fails with BrokenPromise when its engine is
 * destroyed.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/channels/method_channel.h"
#include "tw/channels/native.h"
#include "tw/channels/platform_error.h"
#include "tw/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using nlohmann::json;
using testing::ElementsAre;

namespace {

struct MethodChannels : tw::testing::AsyncTest {
    // Awaits the call in a coroutine, as the app does, and returns the reply or the error's text.
    std::string callAndWait(const tw::MethodChannel& channel, std::string method, json args = nullptr) {
        // Kept optional so the runUntil predicate can tell "nothing yet" apart from any outcome,
        // including an empty result.
        std::optional<std::string> outcome;
        // Captures the outcome, the method and the args by reference. This holds because
        // callAndWait returns only after runUntil has seen the outcome set.
        auto caller = [&]() -> tw::Future<void> {
            try {
                json result = co_await channel.invoke(std::move(method), std::move(args));
                outcome = "result " + result.dump();
            } catch (const tw::PlatformError& e) {
                // The expected strings show that what() already carries the "PlatformError(code):
                // message" form, so the code appears twice in a flattened outcome.
                outcome = std::string("platform ") + e.code() + " | " + e.what();
            } catch (const std::exception& e) {
                outcome = std::string("other | ") + e.what();
            }
        };
        // The future is held until the function returns, so the coroutine is kept while the engine
        // runs.
        tw::Future<void> done = caller();
        // If the outcome never arrives, runUntil returns false and the test fails; the caller then
        // compares against "no outcome".
        EXPECT_TRUE(headless.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("no outcome");
    }
};

TEST_F(MethodChannels, ACallGetsTheHandlersResult) {
    std::vector<json> calls;
    // Records each call so the test can check that the method name and the args arrived unchanged.
    tw::native::setMethodHandler(headless.nativeMessenger(), "window",
                                 [&](const tw::native::MethodCall& call, tw::native::Reply& reply) {
                                     calls.push_back({{"method", call.method}, {"args", call.args}});
                                     // The reply {"width":360} comes back as the awaited result
                                     // and is dumped as the compact JSON text expected below.
                                     reply.success(json{{"width", 360}});
                                 });
    tw::MethodChannel window("window");
    EXPECT_EQ(callAndWait(window, "setSize", json{{"width", 360}, {"height", 520}}),
              "result {\"width\":360}");
    EXPECT_THAT(calls, ElementsAre(json{{"method", "setSize"}, {"args", {{"width", 360}, {"height", 520}}}}));
}

TEST_F(MethodChannels, EveryFailureArrivesAsAnErrorWithItsCode) {
    auto* messenger = headless.nativeMessenger();
    // One handler stands for every failure mode, chosen by the method name. "drop" returns without
    // replying, and any other name is answered as not implemented.
    tw::native::setMethodHandler(messenger, "svc",
                                 [](const tw::native::MethodCall& call, tw::native::Reply& reply) {
                                     if (call.method == "refuse")
                                         reply.error("denied", "Access refused.");
                                     else if (call.method == "throw")
                                         throw tw::Exception("handler broke");
                                     else if (call.method == "drop")
                                         return;
                                     else
                                         reply.notImplemented(call.method);
                                 });
    // A raw native handler that replies with truncated JSON. Decoding it fails as a format error,
    // which is not a PlatformError and so lands in the "other" branch.
    headless.setNativeHandler("garbled",
                              [](std::string, tw::headless::NativeReply reply) { reply.reply("[1,2"); });

    struct Case {
        const char* channel;
        const char* method;
        const char* expected;
    };
    // Each case gives the channel, the method and the flattened outcome callAndWait must return.
    // "nobody" has no handler set at all, so that call fails with no_handler.
    const Case cases[] = {
        {"svc", "refuse", "platform denied | PlatformError(denied): Access refused."},
        {"svc", "throw", "platform internal | PlatformError(internal): Exception: handler broke"},
        {"svc", "drop",
         "platform no_reply | PlatformError(no_reply): The handler of channel \"svc\" released the "
         "call without replying."},
        {"svc", "other",
         "platform unknown_method | PlatformError(unknown_method): No method \"other\" on this "
         "channel."},
        {"nobody", "x",
         "platform no_handler | PlatformError(no_handler): No handler is set for channel \"nobody\"."},
        {"garbled", "x", "other | Format error: the reply on channel \"garbled\" is not a channel reply"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's method, because every case runs through the same
        // line.
        SCOPED_TRACE(c.method);
        // The temporary channel lives until the end of the full expression, which is long enough
        // because callAndWait waits for the outcome before returning.
        EXPECT_EQ(callAndWait(tw::MethodChannel(c.channel), c.method), c.expected);
    }
    // No failure above may escape into the fixture's uncaught record. The throwing handler must
    // show up only as the internal error.
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(MethodChannels, AHandlerRepliesLaterFromAWorkerThread) {
    std::thread worker;
    tw::native::setMethodHandler(headless.nativeMessenger(), "backend",
                                 [&](const tw::native::MethodCall& call, tw::native::Reply& reply) {
                                     // The Reply is moved into the worker, so the handler returns
                                     // without having replied. The answer then arrives from the
                                     // other thread.
                                     worker =
                                         std::thread([reply = std::move(reply), args = call.args]() mutable {
                                             // With n = 21, the reply is 42, which becomes "result
                                             // 42".
                                             reply.success(args["n"].get<int>() * 2);
                                         });
                                 });
    EXPECT_EQ(callAndWait(tw::MethodChannel("backend"), "double", json{{"n", 21}}), "result 42");
    // Joined before the std::thread is destroyed; destroying a joinable thread would call
    // std::terminate.
    worker.join();
}

TEST_F(MethodChannels, TheReplyIsNeverDeliveredInsideTheCall) {
    tw::native::setMethodHandler(
        headless.nativeMessenger(), "sync",
        [](const tw::native::MethodCall&, tw::native::Reply& reply) { reply.success(1); });
    // The handler replies synchronously, yet the future must still be pending when invoke returns.
    tw::Future<json> reply = tw::MethodChannel("sync").invoke("now");
    EXPECT_FALSE(reply.isReady());
    run();
    EXPECT_EQ(reply.get(), 1);
}

TEST_F(MethodChannels, ACallPendingWhenTheEngineEndsFailsInsteadOfHanging) {
    // Held in an optional so the test can destroy this engine partway through.
    std::optional<tw::headless::HeadlessEngine> other(std::in_place);
    // Binds the ui layer to the second engine, so the invoke below goes through it.
    ASSERT_EQ(tw::ui::bind(other->api()), TW_STATUS_OK);
    // Only queued: nothing runs the engine before it is destroyed, so no handler is ever
    // consulted.
    tw::Future<json> queued = tw::MethodChannel("hold").invoke("x");
    other.reset();
    // The future must be ready right after the engine is destroyed, without anything being run.
    ASSERT_TRUE(queued.isReady());
    EXPECT_THROW(queued.get(), tw::BrokenPromise);
}

} // namespace
