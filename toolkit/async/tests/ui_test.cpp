#include "async_test_support.h"
#include "tw/async.h"
#include "tw/errors.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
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
                ASSERT_TRUE(tw::postToUiThread([&] {
                    ++ran;
                    allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
                }));
                ++posted;
            }
        });
    }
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
    EXPECT_EQ(tw::ui::bind(&other), TW_STATUS_VERSION_MISMATCH);
    EXPECT_EQ(tw::ui::api(), headless.api()) << "the good table stays bound";
    tw::ui::unbind();
    EXPECT_FALSE(tw::postToUiThread([] {}));
    EXPECT_THROW(tw::ui::now(), std::logic_error);
}

} // namespace
