/*
 * Tests the asynchronous HTTP client against local test servers, driving a headless engine's UI
 * thread through the fixture's run and runUntilReady. Gate latches let a server handler report
 * that a request arrived and hold its answer until the test releases it, so a test can act while a
 * request is still in flight. The tests check that results resume on the UI thread and that each
 * request gets its own worker. They check that failures surface with the client's exception types
 * and messages. They also cover what happens when a future is dropped, or when the process or
 * engine ends while a request is out.
 */
#include "async_http_test.h"
#include "expect_error.h"
#include "test_server.h"
#include "tw/async/ui.h"
#include "tw/errors.h"
#include "tw/http/async_client.h"
#include "tw/http/transport_error.h"
#include "tw/http/url.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace tw::http;
using ::testing::ElementsAre;
using tw::Future;
using tw::http::testserver::answering;
using tw::http::testserver::AsyncHttpTest;
using tw::http::testserver::Connection;
using tw::http::testserver::expectError;
using tw::http::testserver::httpResponse;
using tw::http::testserver::TestServer;

using AsyncClient = AsyncHttpTest;

// A latch between the test and a server handler. Waits are bounded, so a broken test ends.
class Gate {
public:
    // Sets the flag under the mutex before notifying, so a waiter between its predicate check and
    // its sleep cannot miss the opening; opening again changes nothing.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns true once opened, or false after 20 seconds; the predicate form also covers spurious
    // wakeups and a gate opened before the wait began.
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Once set it stays true: a Gate opens once and never closes.
    bool open_ = false;
};

// Reads the request, says so, and answers only once `release` opens.
TestServer::Handler answeringWhenReleased(Gate& received, Gate& release, std::string response) {
    // Both gates are captured by reference and must outlive every handler call; a connection whose
    // request cannot be read returns without opening `received`.
    return [&received, &release, response = std::move(response)](Connection& connection) {
        if (!connection.readRequest())
            return;
        received.open();
        // The wait's result is ignored: if release never opens, the handler still answers after 20
        // seconds.
        release.wait();
        connection.send(response);
    };
}

// Two caller headers in a fixed order let tests check that order and spelling survive on the wire.
Request post(std::string url, std::string body) {
    Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "text/plain"}, {"X-Order", "kept"}};
    request.body = std::move(body);
    return request;
}

TEST_F(AsyncClient, TheResponseArrivesOnTheUiThread) {
    TestServer server(answering(httpResponse(201, {{"X-Reply", "yes"}}, "made")));
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id resumedOn;
    auto exchange = [&]() -> Future<Response> {
        Response response = co_await sendAsync(post(server.url("/things?a=1"), "payload"));
        // Recorded after the co_await, so it names the thread the coroutine resumed on.
        resumedOn = std::this_thread::get_id();
        co_return response;
    };

    Future<Response> future = exchange();
    // Checked before anything runs: a ready future here would mean sendAsync delivered its
    // response synchronously.
    EXPECT_FALSE(future.isReady()) << "sendAsync never completes inside the call";
    ASSERT_TRUE(runUntilReady(future));
    Response response = future.get();
    EXPECT_EQ(resumedOn, uiThread);
    EXPECT_EQ(response.status, 201);
    // Asked in lower case for a header sent as X-Reply, so the lookup must ignore case.
    EXPECT_EQ(response.header("x-reply"), "yes");
    EXPECT_EQ(response.body, "made");

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/things?a=1");
    EXPECT_EQ(received[0].body, "payload");
    // The raw head is checked rather than parsed headers, so order and exact spelling are
    // verified.
    EXPECT_THAT(received[0].head, ::testing::HasSubstr("\r\nContent-Type: text/plain\r\nX-Order: kept\r\n"));
}

TEST_F(AsyncClient, EachRequestHasItsOwnWorkerAndTheUiThreadRunsOn) {
    Gate received;
    Gate release;
    // The slow server holds its answer until release opens; the quick one answers at once.
    TestServer slow(answeringWhenReleased(received, release, httpResponse(200, {}, "slow")));
    TestServer quick(answering(httpResponse(200, {}, "quick")));

    Future<Response> first = sendAsync(post(slow.url(), "1"));
    // Only after the slow server has read the request is the first worker surely blocked waiting
    // for its answer.
    ASSERT_TRUE(received.wait());
    bool ranMeanwhile = false;
    // A task posted while the first request is pending must still run on the next run().
    tw::postToUiThread([&] { ranMeanwhile = true; });
    run();
    EXPECT_TRUE(ranMeanwhile) << "the UI thread is not blocked by a waiting request";

    // With one shared worker the second request would queue behind the first, which waits for it.
    Future<Response> second = sendAsync(post(quick.url(), "2"));
    // The second request completes while the first is still unanswered, which needs a separate
    // worker for each.
    EXPECT_TRUE(runUntilReady(second));
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(second.get().body, "quick");

    // Only now does the slow handler send, so the first future can complete.
    release.open();
    ASSERT_TRUE(runUntilReady(first));
    EXPECT_EQ(first.get().body, "slow");
}

TEST_F(AsyncClient, FailuresArriveAsTheClientThrewThem) {
    const std::uint16_t port = testserver::closedPort();
    Future<Response> refused = sendAsync(post("http://127.0.0.1:" + std::to_string(port) + "/", ""));
    // Plain HTTP to a host that is not loopback is expected to fail with a UrlError rather than a
    // transport error.
    Future<Response> insecure = sendAsync(post("http://pair.example.com/", ""));
    Request injected = post("https://pair.example.com/", "");
    // The CRLF inside the value would start a second header line, so the client must reject the
    // header.
    injected.headers.push_back({"Authorization", "Bearer a\r\nX-Injected: 1"});
    Future<Response> malformed = sendAsync(injected);

    // All three requests are started before any is awaited; && stops at the first future that does
    // not complete in time.
    ASSERT_TRUE(runUntilReady(refused) && runUntilReady(insecure) && runUntilReady(malformed));
    expectError<TransportError>([&] { refused.get(); },
                                "Connection refused (127.0.0.1:" + std::to_string(port) + ")");
    expectError<UrlError>(
        [&] { insecure.get(); },
        "Insecure connection refused: plain HTTP is allowed only to a loopback host (pair.example.com:80)");
    expectError<tw::FormatError>([&] { malformed.get(); },
                                 "Format error: invalid value for the header \"Authorization\"");
    // uncaught collects failures of futures nobody awaited; each failure here was read through
    // get(), so none may appear.
    EXPECT_TRUE(uncaught.empty()) << "an awaited failure is not reported";
}

TEST_F(AsyncClient, ADroppedFutureLetsItsWorkerFinish) {
    Gate received;
    Gate release;
    TestServer server(answeringWhenReleased(received, release, httpResponse(200, {}, "unseen")));
    // The future is discarded at once, yet its worker must still carry the request through.
    tw::unawaited(sendAsync(post(server.url(), "dropped")));
    ASSERT_TRUE(received.wait());
    release.open();
    // With no future left to watch, completion is judged by the count of running workers.
    ASSERT_TRUE(headless.runUntil([] { return detail::runningAsyncWorkers() == 0; }));
    // Drains whatever the finished worker posted to the UI thread before the checks below.
    run();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(uncaught.empty()) << "a discarded response is no error";

    // A dropped request that fails is reported, once, like any dropped future.
    const std::uint16_t port = testserver::closedPort();
    tw::unawaited(sendAsync(post("http://127.0.0.1:" + std::to_string(port) + "/", "")));
    ASSERT_TRUE(headless.runUntil([this] { return !uncaught.empty(); }));
    run();
    // Exactly one entry: the refusal is reported once, with the transport error's message.
    EXPECT_THAT(uncaught, ElementsAre("Connection refused (127.0.0.1:" + std::to_string(port) + ")"));
}

TEST_F(AsyncClient, TheProcessEndsWhileARequestWaitsForItsServer) {
    // The threadsafe style runs the death-test child by re-executing the test binary instead of
    // forking, which gtest advises when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The server is leaked with new so its destructor never runs and its handler stays blocked on
    // `never`; the child must still exit with code 0.
    EXPECT_EXIT(
        {
            Gate received;
            Gate never;
            auto* server = new TestServer(answeringWhenReleased(received, never, httpResponse(200, {}, "")));
            tw::unawaited(sendAsync(post(server->url(), "")));
            received.wait();
            std::exit(0); // static destructors run with the worker still in its request
        },
        ::testing::ExitedWithCode(0), "");
}

// As the Win32 host ends: the engine goes while a request is still out. The toolkit is left bound
// to a table that outlives the engine, or unbound by the engine's end.
TEST(AsyncClientAfterTheEngine, ADroppedFutureWhoseWorkerFinishesAfterTheEngineEndedIsAbandoned) {
    // True binds the toolkit to a copy of the engine's API table that outlives the engine; false
    // binds the engine's own table, which the engine's end unbinds.
    for (const bool leftBound : {true, false}) {
        SCOPED_TRACE(leftBound ? "left bound" : "unbound by the engine");
        Gate received;
        Gate release;
        TestServer server(answeringWhenReleased(received, release, httpResponse(200, {}, "late")));
        // Held in an optional so the engine can be destroyed mid-test while the server and gates
        // live on.
        std::optional<tw::headless::HeadlessEngine> headless(std::in_place);
        const TwEngineApi kept = *headless->api();
        ASSERT_EQ(tw::ui::bind(leftBound ? &kept : headless->api()), TW_STATUS_OK);
        tw::unawaited(sendAsync(post(server.url(), "late")));
        ASSERT_TRUE(received.wait());
        headless.reset();
        // After the engine ends, the toolkit still points at the kept copy, or at null when it was
        // bound to the engine's table.
        EXPECT_EQ(tw::ui::api(), leftBound ? &kept : nullptr);
        release.open();

        // No engine runs any more to wait on: poll the count, within a generous bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls every millisecond, for at most 20 seconds.
        while (detail::runningAsyncWorkers() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(detail::runningAsyncWorkers(), 0u) << "the worker did not finish";
        EXPECT_EQ(server.requests().size(), 1u);
        // Unbinds so the next iteration and later tests start from an unbound toolkit.
        tw::ui::unbind();
    }
}

} // namespace
