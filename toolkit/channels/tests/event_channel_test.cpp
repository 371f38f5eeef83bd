/*
 * Tests EventChannel against native::setStreamHandler through AsyncTest's headless engine. A
 * recording native handler keeps each stream's sink, so a test can push events, errors and ends by
 * hand, and run() lets the queued UI tasks deliver them. The cases cover lazy listening, routing
 * by stream id, refusal, cancelling before and after the listen reply, ordering from another
 * thread, and the release of listener state.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/channels/event_channel.h"
#include "tw/channels/native.h"
#include "tw/channels/platform_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using nlohmann::json;
using testing::ElementsAre;
using tw::testing::Counted;

namespace {

// A native stream stand-in: records listens and cancels and keeps each stream's sink.
struct RecordingStreams {
    std::vector<json> listens;
    std::vector<std::int64_t> cancels;
    std::map<std::int64_t, tw::native::EventSink> sinks;

    void install(TwMessenger* messenger, const char* channel) {
        tw::native::setStreamHandler(
            messenger, channel,
            [this](const json& args, tw::native::EventSink sink) {
                // The native StreamChannel has already replied with the id, so this throw reaches
                // the app side as an internal error followed by done.
                if (args.is_object() && args.value("refuse", false))
                    throw std::runtime_error("no such query");
                listens.push_back(args);
                // Sink copies share one closed flag, so the kept copy sees both cancels and ends.
                sinks.emplace(sink.stream(), sink);
            },
            [this](std::int64_t id) { cancels.push_back(id); });
    }
    tw::native::EventSink& only() {
        // Only for tests with a single live stream; a second stream fails the check.
        EXPECT_EQ(sinks.size(), 1u);
        return sinks.begin()->second;
    }
};

struct EventChannels : tw::testing::AsyncTest {
    RecordingStreams native;
    std::vector<std::string> log;

    EventChannels() { native.install(headless.nativeMessenger(), "events"); }

    tw::StreamSubscription record(tw::Stream<json> stream) {
        return std::move(stream).listen([this](json v) { log.push_back(v.dump()); },
                                        [this](std::exception_ptr e) { log.push_back(tw::describeError(e)); },
                                        [this] { log.push_back("done"); });
    }
};

TEST_F(EventChannels, ListensOnSubscribeAndDeliversEventsErrorsAndDone) {
    tw::Stream<json> stream = tw::EventChannel("events").receiveStream(json{{"userId", "u1"}});
    run();
    EXPECT_TRUE(native.listens.empty()) << "nothing starts before the subscription";
    tw::StreamSubscription sub = record(std::move(stream));
    run();
    EXPECT_THAT(native.listens, ElementsAre(json{{"userId", "u1"}}));
    auto& sink = native.only();
    sink.success(json::array({1, 2}));
    sink.error("permission-denied", "Missing or insufficient permissions.");
    // An error event does not end the stream, so this value still arrives.
    sink.success("after the error");
    sink.endOfStream();
    // endOfStream set the closed flag, so the sink refuses further sends.
    EXPECT_FALSE(sink.success("after done"));
    run();
    EXPECT_THAT(log,
                ElementsAre("[1,2]", "PlatformError(permission-denied): Missing or insufficient permissions.",
                            "\"after the error\"", "done"));
    EXPECT_FALSE(sub.isActive());
    // Checks that a stream ended by done sends no cancel back.
    EXPECT_TRUE(native.cancels.empty());
}

TEST_F(EventChannels, CancelStopsTheNativeStreamAndDropsWhatWasAlreadyQueued) {
    tw::StreamSubscription sub = record(tw::EventChannel("events").receiveStream());
    run();
    auto& sink = native.only();
    sink.success(1);
    sink.success(2);
    // Both events are queued as tasks before the cancel, and the cancel removes the stream from
    // its router first, so route() drops them.
    tw::unawaited(sub.cancel());
    run();
    EXPECT_TRUE(log.empty());
    EXPECT_THAT(native.cancels, ElementsAre(sink.stream()));
    EXPECT_TRUE(sink.isClosed());
    EXPECT_FALSE(sink.success(3)) << "a cancelled stream's sink sends nothing more";
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(EventChannels, ACancelBeforeTheListenReplyStillStopsTheNativeStream) {
    tw::StreamSubscription sub = record(tw::EventChannel("events").receiveStream());
    // Cancelled before run(), so the listen reply arrives with `cancelled` set and the reply
    // handler sends the cancel.
    tw::unawaited(sub.cancel());
    run();
    ASSERT_EQ(native.listens.size(), 1u);
    EXPECT_THAT(native.cancels, ElementsAre(native.only().stream()));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventChannels, ARefusedListenIsOneErrorThenTheEnd) {
    tw::StreamSubscription sub = record(tw::EventChannel("events").receiveStream(json{{"refuse", true}}));
    run();
    EXPECT_THAT(log, ElementsAre("PlatformError(internal): no such query", "done"));
    // No handler is set on "unhandled", so the engine's own no_handler reply ends this stream as
    // one error and done.
    tw::StreamSubscription none = record(tw::EventChannel("unhandled").receiveStream());
    log.clear();
    run();
    EXPECT_THAT(
        log, ElementsAre("PlatformError(no_handler): No handler is set for channel \"unhandled\".", "done"));
}

TEST_F(EventChannels, StreamsOnOneChannelAreRoutedByTheirIds) {
    std::vector<std::string> first, second;
    tw::StreamSubscription a =
        tw::EventChannel("events").receiveStream(1).listen([&](json v) { first.push_back(v.dump()); });
    tw::StreamSubscription b =
        tw::EventChannel("events").receiveStream(2).listen([&](json v) { second.push_back(v.dump()); });
    run();
    ASSERT_EQ(native.sinks.size(), 2u);
    for (auto& [id, sink] : native.sinks)
        sink.success(native.listens[id - 1].dump() + "-for-" + std::to_string(id));
    run();
    EXPECT_THAT(first, ElementsAre("\"1-for-1\""));
    EXPECT_THAT(second, ElementsAre("\"2-for-2\""));
}

TEST_F(EventChannels, EventsFromAWorkerThreadArriveInOrder) {
    std::vector<int> seen;
    tw::StreamSubscription sub =
        tw::EventChannel("events").receiveStream().listen([&](json v) { seen.push_back(v.get<int>()); });
    run();
    // The sink is copied into the worker, which sends from its own thread; all 100 events must
    // still reach the listener in send order.
    std::thread worker([sink = native.only()]() mutable {
        for (int i = 0; i < 100; ++i)
            sink.success(i);
    });
    EXPECT_TRUE(headless.runUntil([&] { return seen.size() == 100; }));
    worker.join();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST_F(EventChannels, NothingOutlivesAFinishedOrCancelledStream) {
    {
        tw::StreamSubscription sub =
            tw::EventChannel("events").receiveStream().listen([held = Counted()](json) {});
        run();
        native.only().endOfStream();
        run();
        EXPECT_EQ(Counted::alive, 0);
    }
    // Cleared so that only() sees just the next stream's sink.
    native.sinks.clear();
    {
        tw::StreamSubscription sub =
            tw::EventChannel("events").receiveStream().listen([held = Counted()](json) {});
        run();
        EXPECT_EQ(Counted::alive, 1);
    }
    // Leaving the scope drops the subscription; once its cancel has run, nothing holds the
    // listener.
    run();
    EXPECT_EQ(Counted::alive, 0);
    { tw::Stream<json> neverListened = tw::EventChannel("events").receiveStream(); }
    // The stream that was never subscribed sent no listen, so the count stays at the two from
    // above.
    EXPECT_EQ(native.listens.size(), 2u);
}

} // namespace
