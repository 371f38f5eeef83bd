#pragma once

// What the toolkit's tests share: an engine bound to the toolkit, captured uncaught-error reports,
// and a lifetime counter for what coroutine frames and subscriptions hold.
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"
#include "tw/headless/headless_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tw::testing {

// Counts live instances, so a test can show that frames, events and handlers were all destroyed.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    Counted(Counted&&) noexcept { ++alive; }
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
    ~Counted() { --alive; }
};

class AsyncTest : public ::testing::Test {
public:
    AsyncTest() {
        EXPECT_EQ(tw::ui::bind(headless.api()), TW_STATUS_OK);
        previous_ = tw::setUncaughtErrorHandler(
            [this](std::exception_ptr error) { uncaught.push_back(tw::describeError(error)); });
        Counted::alive = 0;
    }
    ~AsyncTest() override {
        tw::setUncaughtErrorHandler(std::move(previous_));
        tw::ui::unbind();
    }

    std::size_t run() { return headless.runUntilIdle(); }

    tw::headless::HeadlessEngine headless;
    std::vector<std::string> uncaught;

private:
    tw::UncaughtErrorHandler previous_;
};

} // namespace tw::testing
