/*
 * Tests TaskRunner on a manual clock: run order, delays, the wake hook, exceptions and shut down.
 * Further tests advance the headless engine's clock, post from many threads through the C
 * function, and check the C task contract that a task is released once, after running or instead
 * of it.
 */
#include "tw/engine/task_runner.h"
#include "tw/headless/headless_engine.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;
using tw::engine::Clock;
using tw::engine::ManualClock;
using tw::engine::TaskRunner;

namespace {

// The manual clock starts at time zero, as the 10ms due time checked below shows. The wake hook
// only counts its calls.
struct ManualRunner : testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::atomic<int> wakes{0};
    TaskRunner runner{clock, [this] {
                          ++wakes;
                      }};
    std::vector<std::string> log;

    // Returns a task that logs `what`. The task captures a copy of the string, so it may run after
    // note returns.
    auto note(std::string what) {
        return [this, what] {
            log.push_back(what);
        };
    }
};

// "c" is posted while "a" runs, so its sequence number comes after "b". It is due now, so the same
// call runs it and returns 3.
TEST_F(ManualRunner, RunsTasksInPostOrderIncludingThoseTheyPost) {
    runner.post([this] {
        log.push_back("a");
        runner.post(note("c"));
    });
    runner.post(note("b"));
    EXPECT_EQ(runner.runUntilIdle(), 3u);
    EXPECT_THAT(log, ElementsAre("a", "b", "c"));
    EXPECT_EQ(runner.runUntilIdle(), 0u);
}

TEST_F(ManualRunner, DelayedTasksWaitForTheirTime) {
    runner.postDelayed(note("later"), 10ms);
    runner.post(note("now"));
    runner.runUntilIdle();
    EXPECT_THAT(log, ElementsAre("now"));
    ASSERT_TRUE(runner.nextDueTime().has_value());
    EXPECT_EQ(*runner.nextDueTime(), Clock::TimePoint(10ms));

    // 9999us is one microsecond short of 10ms, so "later" stays queued.
    clock->setNow(Clock::TimePoint(9999us));
    runner.runUntilIdle();
    EXPECT_THAT(log, ElementsAre("now"));
    clock->setNow(Clock::TimePoint(10ms));
    runner.runUntilIdle();
    EXPECT_THAT(log, ElementsAre("now", "later"));
}

TEST_F(ManualRunner, WakesOncePerRun) {
    runner.post(note("a"));
    runner.post(note("b"));
    runner.postDelayed(note("c"), 5ms);
    // Only the first of the three posts wakes. runUntilIdle clears the pending flag, so the post
    // of "d" wakes again, giving 2.
    EXPECT_EQ(wakes, 1);
    runner.runUntilIdle();
    runner.post(note("d"));
    EXPECT_EQ(wakes, 2);
}

TEST_F(ManualRunner, AThrowingTaskDoesNotStopTheOthers) {
    runner.post([] { throw std::runtime_error("boom"); });
    runner.post(note("after"));
    testing::internal::CaptureStderr();
    runner.runUntilIdle();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("boom"));
    EXPECT_THAT(log, ElementsAre("after"));
}

TEST_F(ManualRunner, ShutDownDropsQueuedAndLaterTasksUnrun) {
    auto owned = std::make_shared<int>(0);
    runner.post([owned, this] { log.push_back("never"); });
    runner.shutDown();
    // Before shutDown the count was 2, counting the copy in the task. Dropping the task brings it
    // back to 1.
    EXPECT_EQ(owned.use_count(), 1) << "the dropped task released what it captured";
    // The refused task is destroyed inside post, so its copy is gone by the next check.
    EXPECT_FALSE(runner.post([owned] {}));
    EXPECT_EQ(owned.use_count(), 1);
    EXPECT_EQ(runner.runUntilIdle(), 0u);
    EXPECT_TRUE(log.empty());
}

// The expected stamps show the clock counts microseconds, so dividing by 1000 prints milliseconds.
// "10+0" is posted at 10 for now and runs before "20", and "10+5" is due at 15.
TEST(HeadlessClock, AdvancingRunsDelayedTasksInTimeOrderWithWhatTheyPost) {
    tw::headless::HeadlessEngine headless;
    TaskRunner& runner = headless.engine().taskRunner();
    std::vector<std::string> log;
    auto stamp = [&](std::string what) {
        log.push_back(what + "@" + std::to_string(headless.clock().now().time_since_epoch().count() / 1000));
    };
    runner.postDelayed([&] { stamp("30"); }, 30ms);
    runner.postDelayed(
        [&] {
            stamp("10");
            runner.post([&] { stamp("10+0"); });
            runner.postDelayed([&] { stamp("10+5"); }, 5ms);
        },
        10ms);
    runner.postDelayed([&] { stamp("20"); }, 20ms);
    runner.postDelayed([&] { stamp("100"); }, 100ms);

    headless.advanceClock(50ms);
    EXPECT_THAT(log, ElementsAre("10@10", "10+0@10", "10+5@15", "20@20", "30@30"));
    EXPECT_EQ(headless.clock().now(), Clock::TimePoint(50ms));
    headless.advanceClock(50ms);
    EXPECT_EQ(log.back(), "100@100");
}

// All five are due at 7ms, so their sequence numbers decide the order.
TEST(HeadlessClock, TasksDueAtTheSameTimeRunInPostOrder) {
    tw::headless::HeadlessEngine headless;
    TaskRunner& runner = headless.engine().taskRunner();
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        runner.postDelayed([&order, i] { order.push_back(i); }, 7ms);
    headless.advanceClock(7ms);
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));
}

// Each Job is allocated on the heap and deleted by the release function. A thread's posts get
// rising sequence numbers, so each seen[t] should come out as 0 to 499. seen[t] is written only by
// tasks on the thread that runs them.
TEST(ThreadSafePost, ManyThreadsPostEveryTaskExactlyOnceAndInOrderPerThread) {
    tw::headless::HeadlessEngine headless;
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> ran{0};
    TwEngine* engine = headless.engine().handle();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                struct Job {
                    std::vector<int>* out;
                    int value;
                    std::atomic<int>* ran;
                };
                TwTask task{[](void* p) {
                                auto* job = static_cast<Job*>(p);
                                job->out->push_back(job->value);
                                ++*job->ran;
                            },
                            [](void* p) { delete static_cast<Job*>(p); }, new Job{&seen[t], i, &ran}};
                ASSERT_EQ(TwEnginePostTask(engine, task, 0), TW_STATUS_OK);
            }
        });
    }
    // runUntil keeps running tasks until all 4000 have run. The join and the final runUntilIdle
    // follow.
    EXPECT_TRUE(headless.runUntil([&] { return ran == threads * perThread; }));
    for (auto& worker : workers)
        worker.join();
    headless.runUntilIdle();
    EXPECT_EQ(ran, threads * perThread);
    for (const auto& values : seen) {
        ASSERT_EQ(values.size(), static_cast<std::size_t>(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(values[i], i);
    }
}

TEST(CTaskInterface, ReleasesOnceAfterRunOrInsteadOfIt) {
    struct Counts {
        int runs = 0;
        int releases = 0;
    } ran, dropped;
    auto task = [](Counts& c) {
        return TwTask{[](void* p) { ++static_cast<Counts*>(p)->runs; },
                      [](void* p) { ++static_cast<Counts*>(p)->releases; }, &c};
    };
    {
        tw::headless::HeadlessEngine headless;
        TwEngine* engine = headless.engine().handle();
        ASSERT_EQ(TwEnginePostTask(engine, task(ran), 0), TW_STATUS_OK);
        // The clock is never advanced, so this task never becomes due. It is released only when
        // the engine ends.
        ASSERT_EQ(TwEnginePostTask(engine, task(dropped), 1000), TW_STATUS_OK);
        headless.runUntilIdle();
        EXPECT_EQ(ran.runs, 1);
        EXPECT_EQ(ran.releases, 1);
        EXPECT_EQ(dropped.releases, 0);
    }
    EXPECT_EQ(dropped.runs, 0);
    EXPECT_EQ(dropped.releases, 1);

    Counts invalid;
    // A null engine is refused, and the task is still released once.
    EXPECT_EQ(TwEnginePostTask(nullptr, task(invalid), 0), TW_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(invalid.releases, 1);
}

} // namespace
