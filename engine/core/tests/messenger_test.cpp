/*
 * Tests the messenger through a headless engine. The app side is driven through the C table as the
 * toolkit drives it, native handlers come from the headless helpers, and some calls go to the C
 * functions directly. The tests check that delivery and reply each happen as later tasks and that
 * every call gets exactly one reply, even when nobody answers. They also check that target and
 * handler user data is released exactly once, including when the engine ends before an answer.
 */
#include "tw/headless/headless_engine.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testing::HasSubstr;
using tw::headless::HeadlessEngine;
using tw::headless::NativeReply;

namespace {

// The app side, driven through the app face's table as the toolkit does.
struct AppSide {
    // Each send passes `this` as user data for replies and releases, so an AppSide must outlive
    // the engine's task runs.
    explicit AppSide(const TwEngineApi* api) : api(api) {}

    const TwEngineApi* api;
    std::vector<std::string> replies;
    int released = 0;

    TwStatus send(std::string_view channel, std::string_view message) {
        // The lambdas capture nothing, so they convert to the C function pointers the table
        // expects.
        return api->messenger_send(
            api->messenger, channel.data(), channel.size(), message.data(), message.size(),
            [](void* self, const char* reply, size_t size) {
                static_cast<AppSide*>(self)->replies.emplace_back(reply, size);
            },
            this, [](void* self) { ++static_cast<AppSide*>(self)->released; });
    }
};

struct Channels : testing::Test {
    HeadlessEngine headless;
    AppSide app{headless.api()};
};

// One runUntilIdle runs both steps: the delivery task, whose handler posts the reply, and then the
// reply task, which is due at once.
TEST_F(Channels, ACallReachesTheHandlerAndTheReplyComesBackAsLaterTasks) {
    std::vector<std::string> received;
    headless.setNativeHandler("echo", [&](std::string message, NativeReply reply) {
        received.push_back(message);
        reply.reply("{\"result\":" + message + "}");
        EXPECT_TRUE(app.replies.empty()) << "a reply is never delivered inside the replier's call";
    });

    ASSERT_EQ(app.send("echo", "42"), TW_STATUS_OK);
    EXPECT_TRUE(received.empty()) << "delivery is a task of its own, not part of the send";

    auto& runner = headless.engine().taskRunner();
    runner.runUntilIdle();
    EXPECT_EQ(received, std::vector<std::string>{"42"});
    EXPECT_EQ(app.replies, std::vector<std::string>{"{\"result\":42}"});
    // The reply target's release runs once, when the delivered reply task is destroyed.
    EXPECT_EQ(app.released, 1);
}

// Each case expects one error reply. In the third, the handler drops its reply without answering
// and the expected code is no_reply, the code releaseReply sends.
TEST(ChannelErrors, EveryUnansweredCallGetsAnErrorReply) {
    struct Case {
        const char* name;
        std::function<void(HeadlessEngine&)> setUp;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"no handler", [](HeadlessEngine&) {}, "no_handler"},
        {"handler removed",
         [](HeadlessEngine& h) {
             h.setNativeHandler("svc", [](std::string, NativeReply) {});
             h.removeNativeHandler("svc");
         },
         "no_handler"},
        {"reply handle dropped",
         [](HeadlessEngine& h) { h.setNativeHandler("svc", [](std::string, NativeReply) {}); }, "no_reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessEngine headless;
        AppSide app{headless.api()};
        c.setUp(headless);
        ASSERT_EQ(app.send("svc", "{\"method\":\"x\"}"), TW_STATUS_OK);
        headless.runUntilIdle();
        ASSERT_EQ(app.replies.size(), 1u);
        EXPECT_THAT(app.replies[0], HasSubstr(std::string("{\"error\":{\"code\":\"") + c.code + "\""));
        // The channel appears as \"svc\" because errorReply wraps it in quotes, which
        // appendJsonString then escapes.
        EXPECT_THAT(app.replies[0], HasSubstr("\\\"svc\\\""));
        EXPECT_EQ(app.released, 1);
    }
}

TEST_F(Channels, TheNativeSideSendsToAppHandlersToo) {
    std::vector<std::string> appReceived;
    struct Sink {
        std::vector<std::string>* out;
    } sink{&appReceived};
    // The sink is passed by pointer and the release function is null, so the handler leaves
    // nothing to free.
    ASSERT_EQ(app.api->messenger_set_handler(
                  app.api->messenger, "events", 6,
                  [](void* p, const char* m, size_t n, TwReplyHandle* reply) {
                      static_cast<Sink*>(p)->out->emplace_back(m, n);
                      // 15 is the byte length of {"result":null}.
                      TwReplySend(reply, "{\"result\":null}", 15);
                  },
                  &sink, nullptr),
              TW_STATUS_OK);
    std::vector<std::string> nativeReplies;
    headless.sendToApp("events", "{\"event\":1}", [&](std::string r) { nativeReplies.push_back(r); });
    // Replies come back in the order sent. Delivering "events" posts its reply before the "nobody"
    // delivery posts its no_handler error, and both are due now.
    headless.sendToApp("nobody", "{}", [&](std::string r) { nativeReplies.push_back(r); });
    headless.runUntilIdle();
    EXPECT_EQ(appReceived, std::vector<std::string>{"{\"event\":1}"});
    ASSERT_EQ(nativeReplies.size(), 2u);
    EXPECT_EQ(nativeReplies[0], "{\"result\":null}");
    EXPECT_THAT(nativeReplies[1], HasSubstr("no_handler"));
}

TEST_F(Channels, AHandlerMayReplyLaterFromAWorkerThread) {
    std::thread worker;
    headless.setNativeHandler("slow", [&](std::string, NativeReply reply) {
        // The reply moves into the worker. The answer still reaches the app only through a task on
        // the handle's queue, which runUntil keeps running.
        worker = std::thread([reply = std::move(reply)]() mutable { reply.reply("{\"result\":\"done\"}"); });
    });
    app.send("slow", "{}");
    EXPECT_TRUE(headless.runUntil([&] { return !app.replies.empty(); }));
    // The thread must be joined before its std::thread is destroyed.
    worker.join();
    EXPECT_EQ(app.replies, std::vector<std::string>{"{\"result\":\"done\"}"});
    EXPECT_EQ(app.released, 1);
}

// The first handler's data is released when the second replaces it, bringing the count to 1. The
// second handler's data is released when the engine ends, bringing it to 2.
TEST_F(Channels, HandlerDataIsReleasedOnReplacementAndWhenTheEngineEnds) {
    int released = 0;
    auto set = [&](HeadlessEngine& h) {
        TwMessengerSetHandler(
            h.nativeMessenger(), "c", 1,
            [](void*, const char*, size_t, TwReplyHandle* r) { TwReplyRelease(r); }, &released,
            [](void* p) { ++*static_cast<int*>(p); });
    };
    {
        HeadlessEngine engine;
        set(engine);
        set(engine);
        EXPECT_EQ(released, 1);
    }
    EXPECT_EQ(released, 2);
}

TEST_F(Channels, AHandlerThatReplacesItselfKeepsRunningSafely) {
    std::string log;
    headless.setNativeHandler(
        "self", [&, alive = std::make_shared<std::string>("first")](std::string, NativeReply reply) {
            // This replacement destroys the running lambda's map entry, but deliver holds a
            // shared_ptr copy, so `alive` is still valid when it is read below.
            headless.setNativeHandler("self", [&](std::string, NativeReply r) {
                log += "second ";
                r.reply("{}");
            });
            log += *alive + " ";
            reply.reply("{}");
        });
    app.send("self", "{}");
    app.send("self", "{}");
    headless.runUntilIdle();
    // The second send reaches the replacement, so the log holds exactly one line from each
    // handler.
    EXPECT_EQ(log, "first second ");
}

// answeredLate's reply handle is kept outside the engine. neverDelivered's call is still queued
// when the engine ends, so it is dropped and its target released.
TEST(ChannelShutdown, ReplyTargetsAreReleasedOnceWhenTheEngineEndsFirst) {
    struct Target {
        int delivered = 0;
        int released = 0;
    } answeredLate, neverDelivered;
    auto send = [](const TwEngineApi* api, const char* channel, Target& target) {
        api->messenger_send(
            api->messenger, channel, std::strlen(channel), "{}", 2,
            [](void* p, const char*, size_t) { ++static_cast<Target*>(p)->delivered; }, &target,
            [](void* p) { ++static_cast<Target*>(p)->released; });
    };
    std::optional<NativeReply> kept;
    {
        HeadlessEngine headless;
        headless.setNativeHandler("late",
                                  [&](std::string, NativeReply reply) { kept.emplace(std::move(reply)); });
        send(headless.api(), "late", answeredLate);
        headless.runUntilIdle();
        ASSERT_TRUE(kept.has_value());
        send(headless.api(), "late", neverDelivered);
    }
    EXPECT_EQ(neverDelivered.released, 1) << "the queued call went with the engine";
    EXPECT_EQ(answeredLate.released, 0) << "the worker still holds the reply handle";
    // The post goes to a queue that has been shut down, so it is refused and the refused task
    // releases answeredLate's target.
    EXPECT_EQ(kept->reply("{}"), TW_STATUS_SHUT_DOWN);
    EXPECT_EQ(answeredLate.released, 1);
    EXPECT_EQ(answeredLate.delivered + neverDelivered.delivered, 0);
}

TEST(ChannelArguments, BadArgumentsAreRefusedAndStillReleaseUserData) {
    HeadlessEngine headless;
    int released = 0;
    auto release = [](void* p) {
        ++*static_cast<int*>(p);
    };
    // Every refused call still releases its user data, so three refusals give a count of 3.
    EXPECT_EQ(TwMessengerSend(nullptr, "c", 1, "{}", 2, nullptr, &released, release),
              TW_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(TwMessengerSend(headless.nativeMessenger(), "c", 1, nullptr, 3, nullptr, &released, release),
              TW_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(TwMessengerSetHandler(nullptr, "c", 1, nullptr, &released, release),
              TW_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(released, 3);
    EXPECT_EQ(TwReplySend(nullptr, "{}", 2), TW_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(TwReplyRelease(nullptr), TW_STATUS_INVALID_ARGUMENT);
    EXPECT_STREQ(TwStatusName(TW_STATUS_SHUT_DOWN), "shut down");
}

} // namespace
