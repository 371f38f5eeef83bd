/*
 * Tests the toolkit's binding to an engine: tasks posted from worker threads run on the UI thread,
 * exceptions out of tasks are reported, a table of another version is refused, and an engine that
 * ends unbinds the toolkit only when it is the one bound. The last two tests cover a binding that
 * outlives its engine and workers posting while the engine ends, counting through Dropped that
 * each posted task is destroyed exactly once, whether it ran or was refused.
 */
#include "async_test_support.h"
#include "tw/async.h"
#include "tw/errors.h"

#include <atomic>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using UiBinding = tw::testing::AsyncTest;

TEST_F(UiBinding, WorkerThreadsHandResultsToTheUiThread) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> posted{0};
    int ran = 0;
    bool allOnUiThread = true;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                // Four workers post 250 tasks each; ran and allOnUiThread are only touched on the
                // UI thread, so they need no atomics.
                ASSERT_TRUE(tw::postToUiThread([&] {
                    ++ran;
                    allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
                }));
                ++posted;
            }
        });
    }
    // runUntil processes tasks until ran reaches 4 × 250 = 1000; the workers are joined only
    // afterwards.
    EXPECT_TRUE(headless.runUntil([&] { return ran == 1000; }));
    for (auto& w : workers)
        w.join();
    EXPECT_TRUE(allOnUiThread);
}

TEST_F(UiBinding, AnExceptionOutOfATaskIsReported) {
    tw::postToUiThread([] { throw tw::Exception("from a task"); });
    run();
    EXPECT_THAT(uncaught, testing::ElementsAre("Exception: from a task"));
}

TEST_F(UiBinding, RefusesATableOfAnotherVersion) {
    TwEngineApi other = *headless.api();
    other.version = TW_ENGINE_API_VERSION + 1;
    // The fixture already bound headless; the refused bind leaves that binding in place.
    EXPECT_EQ(tw::ui::bind(&other), TW_STATUS_VERSION_MISMATCH);
    EXPECT_EQ(tw::ui::api(), headless.api()) << "the good table stays bound";
    tw::ui::unbind();
    EXPECT_FALSE(tw::postToUiThread([] {}));
    EXPECT_THROW(tw::ui::now(), std::logic_error);
}

TEST_F(UiBinding, AnEngineThatEndsUnbindsTheToolkitOnlyFromItself) {
    { tw::headless::HeadlessEngine unrelated; }
    EXPECT_EQ(tw::ui::api(), headless.api());

    std::optional<tw::headless::HeadlessEngine> other(std::in_place);
    ASSERT_EQ(tw::ui::bind(other->api()), TW_STATUS_OK);
    // Ending the engine that is bound unbinds the toolkit, so api() is null and posts are refused.
    other.reset();
    EXPECT_EQ(tw::ui::api(), nullptr);
    EXPECT_FALSE(tw::postToUiThread([] {}));
}

// Counts how often the tasks it is captured in are destroyed, and where.
struct Dropped {
    explicit Dropped(std::atomic<int>& count) : count_(&count) {}
    // Moving clears the source's pointer, so only the last owner counts a destruction.
    Dropped(Dropped&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    Dropped(const Dropped&) = delete;
    ~Dropped() {
        if (count_)
            ++*count_;
    }

private:
    std::atomic<int>* count_;
};

// As the Win32 host leaves the app's toolkit: still bound when the engine ends.
TEST(UiBindingAfterTheEngine, ABindingThatOutlivesItsEngineRefusesPostsAndTheClock) {
    std::optional<tw::headless::HeadlessEngine> headless(std::in_place);
    // Because this copy is bound rather than the engine's own table, the engine's end leaves the
    // binding in place, as the next assert checks.
    const TwEngineApi kept = *headless->api(); // a table the engine does not own
    ASSERT_EQ(tw::ui::bind(&kept), TW_STATUS_OK);
    headless.reset();
    ASSERT_EQ(tw::ui::api(), &kept);

    std::atomic<int> destroyed{0};
    bool posted = true;
    // The engine handle copied at bind refuses the post from this worker, and the task is still
    // destroyed exactly once.
    std::thread worker([&] { posted = tw::postToUiThread([guard = Dropped(destroyed)] {}); });
    worker.join();
    EXPECT_FALSE(posted);
    EXPECT_EQ(destroyed, 1);
    // now() throws as well, since the ended engine's clock does not answer with OK.
    EXPECT_THROW(tw::ui::now(), std::logic_error);
    // Without this the binding would outlive kept, which lives on this test's stack.
    tw::ui::unbind();
}

// Workers hand tasks back while the engine ends (which unbinds the toolkit): each post either
// reaches the engine or is refused, and every task is destroyed exactly once.
TEST(UiBindingAfterTheEngine, WorkersPostingWhileTheEngineEndsAndUnbinds) {
    constexpr int kRounds = 100;
    constexpr int kWorkers = 3;
    for (int round = 0; round < kRounds; ++round) {
        std::optional<tw::headless::HeadlessEngine> headless(std::in_place);
        ASSERT_EQ(tw::ui::bind(headless->api()), TW_STATUS_OK);
        std::atomic<int> started{0};
        std::mutex goMutex;
        std::condition_variable goChanged;
        bool go = false;
        std::atomic<int> attempts{0};
        std::atomic<int> destroyed{0};
        std::atomic<int> refused{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&] {
                // Each worker posts until one post is refused, so its last task is always a
                // refused one.
                for (bool first = true;; first = false) {
                    ++attempts;
                    if (first)
                        ++started; // before the post, whose wake-up lets the UI thread see it
                    const bool posted = tw::postToUiThread([guard = Dropped(destroyed)] {});
                    if (first) {
                        std::unique_lock lock(goMutex);
                        // After its first post each worker waits for go, so the engine's end
                        // starts while every worker is mid-loop.
                        goChanged.wait(lock, [&] { return go; });
                    }
                    if (!posted) {
                        ++refused;
                        break;
                    }
                }
            });
        }
        // The first posts wake the engine; the workers then hold still until the end begins.
        const bool allStarted = headless->runUntil([&] { return started == kWorkers; });
        {
            std::lock_guard lock(goMutex);
            go = true;
        }
        goChanged.notify_all();
        headless.reset();
        for (auto& worker : workers)
            worker.join();
        ASSERT_TRUE(allStarted) << "round " << round;
        // Each worker stops at its first refusal, so refusals equal the 3 workers.
        ASSERT_EQ(refused, kWorkers) << "round " << round;
        // Every attempt built one task, run or refused, so destructions must match attempts.
        ASSERT_EQ(destroyed, attempts) << "round " << round;
        ASSERT_EQ(tw::ui::api(), nullptr) << "round " << round;
    }
}

} // namespace
