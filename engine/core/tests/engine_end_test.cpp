// Worker threads that reach the engine after, or while, it ends: the "any thread" functions refuse
// them through the handle, which outlives the engine, and release their tasks.
#include "tw/headless/headless_engine.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using tw::headless::HeadlessEngine;

namespace {

// A count-down latch on a condition variable (MinGW's std::latch can miss its wake-up).
class Latch {
public:
    explicit Latch(int count) : count_(count) {}
    void countDown() {
        std::lock_guard lock(mutex_);
        if (--count_ <= 0)
            zero_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        zero_.wait(lock, [this] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    int count_;
};

// Counts what the engine did with the tasks handed to it, and on which thread it released them.
struct Tally {
    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::atomic<int> releasedElsewhere{0};
    std::thread::id releaser;

    TwTask task() {
        return TwTask{[](void* p) { ++static_cast<Tally*>(p)->runs; },
                      [](void* p) {
                          auto* tally = static_cast<Tally*>(p);
                          if (std::this_thread::get_id() != tally->releaser)
                              ++tally->releasedElsewhere;
                          ++tally->releases;
                      },
                      this};
    }
};

// What a worker keeps of the table: the handle and the entries it calls later.
struct Copied {
    explicit Copied(const TwEngineApi* api) : engine(api->engine), postTask(api->post_task), now(api->now) {}
    TwEngine* engine;
    TwStatus (*postTask)(TwEngine*, TwTask, int64_t);
    TwStatus (*now)(TwEngine*, int64_t*);
};

TEST(EngineEnd, AWorkerThatPostsAfterTheEngineEndedIsRefusedAndItsTaskReleasedOnce) {
    std::optional<HeadlessEngine> headless(std::in_place);
    Latch copied(1);
    Latch ended(1);
    Tally viaTable;
    Tally viaPlugin;
    TwStatus tableStatus = TW_STATUS_OK;
    TwStatus pluginStatus = TW_STATUS_OK;
    TwStatus clockStatus = TW_STATUS_OK;
    TwStatus delayedStatus = TW_STATUS_OK;
    std::thread worker([&, api = headless->api()] {
        viaTable.releaser = viaPlugin.releaser = std::this_thread::get_id();
        const Copied table(api);
        copied.countDown();
        ended.wait();
        tableStatus = table.postTask(table.engine, viaTable.task(), 0);
        pluginStatus = TwEnginePostTask(table.engine, viaPlugin.task(), 0);
        int64_t us = -1;
        clockStatus = table.now(table.engine, &us);
        Tally late;
        late.releaser = std::this_thread::get_id();
        delayedStatus = TwEnginePostTask(table.engine, late.task(), 1000);
        EXPECT_EQ(late.releases, 1);
        EXPECT_EQ(late.runs, 0);
    });
    copied.wait();
    TwEngine* handle = headless->engine().handle();
    headless.reset();
    ended.countDown();
    worker.join();

    EXPECT_EQ(tableStatus, TW_STATUS_SHUT_DOWN);
    EXPECT_EQ(pluginStatus, TW_STATUS_SHUT_DOWN);
    EXPECT_EQ(clockStatus, TW_STATUS_SHUT_DOWN);
    EXPECT_EQ(delayedStatus, TW_STATUS_SHUT_DOWN);
    for (const Tally* tally : {&viaTable, &viaPlugin}) {
        EXPECT_EQ(tally->runs, 0);
        EXPECT_EQ(tally->releases, 1);
        EXPECT_EQ(tally->releasedElsewhere, 0) << "a refused task is released on the posting thread";
    }
    // UI-thread functions on the handle of an ended engine are refused too.
    TwPluginRegistrar* registrar = nullptr;
    EXPECT_EQ(TwEngineObtainPluginRegistrar(handle, "TrayIconPlugin", &registrar), TW_STATUS_SHUT_DOWN);
    EXPECT_EQ(registrar, nullptr);
}

// Workers post a few tasks, which the UI thread runs, then post in a loop, through the table's entry
// and the plug-in function, and read the clock, while the UI thread ends the engine. Every task is released
// exactly once, those dropped at the end never run, and every worker ends on a refusal.
TEST(EngineEnd, ManyWorkersPostingWhileTheEngineEndsAreRefusedCleanly) {
    constexpr int kRounds = 200;
    constexpr int kWorkers = 4; // the even ones post for now, the odd ones with a delay
    constexpr int kFirst = 8;   // tasks each worker posts before the UI thread runs the due ones
    struct Counters {
        std::atomic<int> runs{0};
        std::atomic<int> releases{0};
    };
    for (int round = 0; round < kRounds; ++round) {
        std::optional<HeadlessEngine> headless(std::in_place);
        const Copied table(headless->api());
        Latch posted(kWorkers);
        Latch go(1);
        Counters counters;
        std::atomic<int> attempts{0};
        std::atomic<int> refused{0};
        std::atomic<int> otherStatus{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                for (int i = 0;; ++i) {
                    TwTask task{[](void* p) { ++static_cast<Counters*>(p)->runs; },
                                [](void* p) { ++static_cast<Counters*>(p)->releases; }, &counters};
                    ++attempts;
                    const TwStatus status = w % 2 == 0 ? table.postTask(table.engine, task, 0)
                                                       : TwEnginePostTask(table.engine, task, w);
                    int64_t us = 0;
                    const TwStatus clock = table.now(table.engine, &us);
                    if (clock != TW_STATUS_OK && clock != TW_STATUS_SHUT_DOWN)
                        ++otherStatus;
                    if (i == kFirst - 1) {
                        posted.countDown();
                        go.wait();
                    }
                    if (status == TW_STATUS_OK)
                        continue;
                    if (status == TW_STATUS_SHUT_DOWN)
                        ++refused;
                    else
                        ++otherStatus;
                    if (i < kFirst - 1)
                        posted.countDown(); // refused too early: fails below instead of hanging
                    break;
                }
            });
        }
        posted.wait();
        headless->runUntilIdle();
        const int ranBeforeTheEnd = counters.runs.load();
        go.countDown();
        headless.reset();
        for (auto& worker : workers)
            worker.join();

        ASSERT_EQ(refused, kWorkers) << "round " << round;
        ASSERT_EQ(otherStatus, 0) << "round " << round;
        ASSERT_EQ(counters.releases, attempts) << "round " << round;
        ASSERT_EQ(ranBeforeTheEnd, kWorkers / 2 * kFirst) << "round " << round;
        ASSERT_EQ(counters.runs, ranBeforeTheEnd) << "round " << round << ": a dropped task ran";
    }
}

} // namespace
