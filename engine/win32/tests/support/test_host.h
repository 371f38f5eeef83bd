#pragma once

#include "tw_engine_api.h"
#include "ui_engine.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace tw::win32::testing {

// A small host for tests of the engine and the plug-ins: a top-level window that offers every
// message to the engine first, the engine on the tests' own app (data\app.so beside the test), the
// view adopted as the window's only child. Messages are pumped only while a test waits.
class TestHost {
public:
    struct Options {
        std::wstring appPath = L"data\\app.so";
        std::string entryPointName;
        std::vector<std::string> arguments;
        bool show = true;
        int width = 480;
        int height = 320;
    };

    TestHost() : TestHost(Options{}) {}
    explicit TestHost(Options options);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool ok() const { return controller_ != nullptr; }
    HWND window() const { return window_; }
    HWND view() const { return view_; }
    TwEngine* engine() const { return engine_; }
    TwViewController* controller() const { return controller_; }
    TwPluginRegistrar* registrar(const char* name) { return ObtainPluginRegistrar(engine_, name); }

    // The table the engine gave the test app: tests speak as the app through it. Null before the
    // app has started (see waitForApp).
    const TwEngineApi* appApi() const;
    bool waitForApp();

    // Pumps messages until `done` holds or `timeout` passes; false on timeout.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Sends a method call to the test app and waits for its result (a JSON text).
    std::string callApp(std::string_view method, std::string_view argsJson = "null");

    // Messages that reached the native channel "test/native".
    const std::vector<std::string>& nativeMessages() const { return nativeMessages_; }

    // Destroys the top-level window the way a host's window does on quit.
    void destroyWindow();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    HWND view_ = nullptr;
    TwEngine* engine_ = nullptr;
    TwViewController* controller_ = nullptr;
    HMODULE app_ = nullptr;
    std::vector<std::string> nativeMessages_;
};

// A future-like result from the toolkit, waited on by pumping: `ready` says when, `get` fetches.
template <class F>
auto Await(TestHost& host, F&& future, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    if (!host.pumpUntil([&] { return future.isReady(); }, timeout))
        throw std::runtime_error("timed out waiting for a future");
    return future.get();
}

} // namespace tw::win32::testing
