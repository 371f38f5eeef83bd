#pragma once

// Tests of a plug-in: the real plug-in library on the real Win32 embedding, driven through its
// app-side client, with the test binary speaking as the app.
#include "test_host.h"
#include "tw/async/ui.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <string>
#include <vector>

namespace tw::plugins::testing {

class PluginTest : public ::testing::Test {
protected:
    using RegisterFn = void (*)(TwPluginRegistrar*);

    void start(const char* name, RegisterFn registerPlugin, win32::testing::TestHost::Options options = {}) {
        // As the host's entry does: the plug-ins may use COM on the UI thread.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        host_ = std::make_unique<win32::testing::TestHost>(std::move(options));
        ASSERT_TRUE(host_->ok());
        registerPlugin(host_->registrar(name));
        ASSERT_TRUE(host_->waitForApp());
        ASSERT_EQ(tw::ui::bind(host_->appApi()), TW_STATUS_OK);
    }

    void TearDown() override {
        host_.reset();
        tw::ui::unbind();
        CoUninitialize();
    }

    template <class F>
    auto await(F&& future) {
        return win32::testing::Await(*host_, std::forward<F>(future));
    }

    bool pumpUntil(const std::function<bool()>& done) { return host_->pumpUntil(done); }

    win32::testing::TestHost& host() { return *host_; }

private:
    std::unique_ptr<win32::testing::TestHost> host_;
};

} // namespace tw::plugins::testing
