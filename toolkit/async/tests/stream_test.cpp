/*
 * Tests single-subscription streams from a StreamController. Events, errors and done arrive in
 * order as UI tasks, only after run(); cancelling or destroying a subscription tells the source
 * once and drops whatever was queued; map converts values and turns a throwing conversion into an
 * error event. The fixture's record() logs each kind of event into `log` and can leave out the
 * error handler, so that errors go to the uncaught report.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::ElementsAre;
using tw::StreamController;
using tw::StreamSubscription;
using tw::testing::Counted;

namespace {

struct Streams : tw::testing::AsyncTest {
    std::vector<std::string> log;

    StreamSubscription record(tw::Stream<int> stream, bool withErrorHandler = true) {
        std::function<void(std::exception_ptr)> onError;
        if (withErrorHandler)
            onError = [this](std::exception_ptr e) {
                log.push_back("error " + tw::describeError(e));
            };
        // The third argument handles done; onError stays empty when withErrorHandler is false.
        return std::move(stream).listen([this](int v) { log.push_back(std::to_string(v)); }, onError,
                                        [this] { log.push_back("done"); });
    }
};

TEST_F(Streams, DeliversEventsInOrderAsTasksIncludingThoseAddedBeforeListen) {
    StreamController<int> controller;
    tw::Stream<int> stream = controller.stream();
    // Added before any listener: the controller holds it and delivers it first once listen is
    // called.
    controller.add(1);
    StreamSubscription sub = record(std::move(stream));
    controller.addError(tw::Exception("bad"));
    controller.add(2);
    controller.close();
    EXPECT_TRUE(log.empty()) << "nothing is delivered inside add() or listen()";
    run();
    EXPECT_THAT(log, ElementsAre("1", "error Exception: bad", "2", "done"));
    EXPECT_FALSE(sub.isActive());
    // Once closed, the controller refuses further events with logic_error.
    EXPECT_THROW(controller.add(3), std::logic_error);
}

TEST_F(Streams, ACancelledSubscriptionDeliversNothingMoreEvenWhatWasQueued) {
    int cancels = 0;
    // The first argument, called on listen, is left empty; the second counts cancels.
    StreamController<int> controller({}, [&] { ++cancels; });
    StreamSubscription sub;
    // Delivery waits for run(), so sub is assigned before any handler runs and the handler can
    // cancel it.
    sub = std::move(controller.stream()).listen([&](int v) {
        log.push_back(std::to_string(v));
        // Cancelling while handling 2 drops the queued 3, the error and the done.
        if (v == 2)
            tw::unawaited(sub.cancel());
    });
    controller.add(1);
    controller.add(2);
    controller.add(3);
    controller.addError(tw::Exception("queued"));
    controller.close();
    run();
    EXPECT_THAT(log, ElementsAre("1", "2"));
    // The dropped error is not sent to the uncaught report either.
    EXPECT_TRUE(uncaught.empty()) << "a queued error is not delivered either";
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(controller.hasListener());
}

TEST_F(Streams, CancelTellsTheSourceOnceAndCompletes) {
    int listens = 0;
    int cancels = 0;
    StreamController<int> controller([&] { ++listens; }, [&] { ++cancels; });
    tw::Stream<int> stream = controller.stream();
    EXPECT_EQ(listens, 0) << "the source starts with the subscription";
    StreamSubscription sub = record(std::move(stream));
    EXPECT_EQ(listens, 1);
    EXPECT_TRUE(controller.hasListener());
    controller.add(1);
    // Event 1 is still queued when cancel is called, so it is never delivered; the returned future
    // is ready after run().
    tw::Future<void> cancelled = sub.cancel();
    run();
    EXPECT_TRUE(cancelled.isReady());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(log.empty());
    // A second cancel does not call the source's cancel callback again.
    tw::unawaited(sub.cancel());
    EXPECT_EQ(cancels, 1);
}

TEST_F(Streams, DestroyingASubscriptionCancelsIt) {
    int cancels = 0;
    StreamController<int> controller({}, [&] { ++cancels; });
    {
        // sub leaves scope with 1 still queued; its destruction cancels, so nothing is logged.
        StreamSubscription sub = record(controller.stream());
        controller.add(1);
    }
    run();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(Streams, AnErrorWithoutHandlerIsReportedAndTheStreamGoesOn) {
    StreamController<int> controller;
    // false leaves out the error handler.
    StreamSubscription sub = record(controller.stream(), false);
    controller.addError(tw::Exception("lost"));
    controller.add(7);
    run();
    EXPECT_THAT(uncaught, ElementsAre("Exception: lost"));
    EXPECT_THAT(log, ElementsAre("7"));
    // An unhandled error neither ends the subscription nor stops 7 from arriving.
    EXPECT_TRUE(sub.isActive());
}

TEST_F(Streams, HasExactlyOneSubscription) {
    StreamController<int> controller;
    tw::Stream<int> stream = controller.stream();
    // With one stream already taken, this whole expression, a second stream(), its listen and
    // cancel, must throw logic_error.
    EXPECT_THROW(tw::unawaited(std::move(controller.stream()).listen([](int) {}).cancel()), std::logic_error);
    StreamSubscription sub = std::move(stream).listen([](int) {});
    // Listening a second time on the same stream throws logic_error.
    EXPECT_THROW((void)std::move(stream).listen([](int) {}), std::logic_error);
}

TEST_F(Streams, MapConvertsEachValueAndTurnsAFailedConversionIntoAnErrorEvent) {
    int cancels = 0;
    StreamController<int> controller({}, [&] { ++cancels; });
    tw::Stream<std::string> mapped = controller.stream().map([](int v) {
        // A negative value throws inside the conversion; the mapped stream delivers that as an
        // error event and goes on with 2.
        if (v < 0)
            throw tw::TypeError("negative");
        return "#" + std::to_string(v);
    });
    StreamSubscription sub = std::move(mapped).listen(
        [&](std::string s) { log.push_back(s); },
        [&](std::exception_ptr e) { log.push_back("error " + tw::describeError(e)); });
    controller.add(1);
    controller.add(-1);
    controller.add(2);
    run();
    // The expected text shows that TypeError's message begins with "Type error: ".
    EXPECT_THAT(log, ElementsAre("#1", "error Type error: negative", "#2"));
    tw::unawaited(sub.cancel());
    EXPECT_EQ(cancels, 1) << "cancelling the mapped stream cancels its source";
}

TEST_F(Streams, NothingOutlivesACancelledOrFinishedSubscription) {
    {
        StreamController<Counted> controller;
        // The handler's capture holds one Counted and each queued event another, so alive stays
        // above zero until the cancel has run.
        StreamSubscription sub = std::move(controller.stream()).listen([held = Counted()](Counted) {});
        controller.add(Counted());
        controller.add(Counted());
        EXPECT_GT(Counted::alive, 0);
        tw::unawaited(sub.cancel());
        run();
        EXPECT_EQ(Counted::alive, 0) << "queued events and the handler's captures are gone";
    }
    {
        StreamController<Counted> controller;
        StreamSubscription sub = std::move(controller.stream())
                                     .map([](Counted c) { return c; })
                                     .listen([held = Counted()](Counted) {});
        controller.add(Counted());
        controller.close();
        run();
    }
    // Runs any tasks still queued after both scopes ended, before the final count.
    run();
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
