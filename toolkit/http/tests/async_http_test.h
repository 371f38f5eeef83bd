#pragma once

// What tests of asynchronous HTTP share: the toolkit bound to a headless engine (with uncaught
// errors captured) that waits, as it ends, for every request worker to hand its result back, so
// that no worker posts to an engine that is gone.
#include "../src/async_workers.h"
#include "async_test_support.h"
#include "tw/async/future.h"

#include <gtest/gtest.h>

namespace tw::http::testserver {

class AsyncHttpTest : public tw::testing::AsyncTest {
public:
    ~AsyncHttpTest() override {
        EXPECT_TRUE(headless.runUntil([] { return detail::runningAsyncWorkers() == 0; }))
            << "a request worker is still running";
        run();
    }

    // Runs the UI thread's tasks until `future` completes; false when it does not within the
    // engine's generous bound.
    template <class T>
    bool runUntilReady(const Future<T>& future) {
        return headless.runUntil([&] { return future.isReady(); });
    }
};

} // namespace tw::http::testserver
