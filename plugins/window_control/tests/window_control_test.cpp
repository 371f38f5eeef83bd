// The window service's client against window_control_plugin.dll, on a real top-level window.
#include "tw/channels/method_channel.h"
#include "tw/channels/platform_error.h"
#include "tw/plugins/plugin_test_fixture.h"
#include "tw/window_control/window_service.h"
#include "window_control_plugin.h"

#include <algorithm>

namespace {

using tw::window_control::TitleBarStyle;
using tw::window_control::WindowEventHandler;
using tw::window_control::WindowOptions;
using tw::window_control::WindowService;

// Each override appends a fixed name to events, so a test can check which callbacks arrived
// without depending on their order or count; saw() is a linear search of that list.
struct Recorder : WindowEventHandler {
    std::vector<std::string> events;
    void onFocusGained() override { events.push_back("focus"); }
    void onFocusLost() override { events.push_back("blur"); }
    void onWindowMaximize() override { events.push_back("maximize"); }
    void onWindowUnmaximize() override { events.push_back("unmaximize"); }
    void onWindowMinimize() override { events.push_back("minimize"); }
    void onWindowRestore() override { events.push_back("restore"); }
    void onWindowResized() override { events.push_back("resized"); }
    void onWindowMoved() override { events.push_back("moved"); }
    void onWindowEnterFullScreen() override { events.push_back("enter-full-screen"); }
    void onWindowLeaveFullScreen() override { events.push_back("leave-full-screen"); }
    void onWindowClose() override { events.push_back("close"); }
    bool saw(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

class WindowControlTest : public tw::plugins::testing::PluginTest {
protected:
    // SetUp registers the plugin under the given name before each test, so every test works on a
    // freshly started plugin and the host's real top-level window.
    void SetUp() override { start("WindowControlPlugin", &RegisterWindowControlPlugin); }
    void TearDown() override {
        // The service is a process-wide singleton while the recorder belongs to this fixture, so
        // it is removed before the base teardown to leave the service no pointer to a destroyed
        // object.
        WindowService::instance().removeListener(&recorder);
        PluginTest::TearDown();
    }
    HWND window() { return host().window(); }
    // DPI of the nearest monitor divided by 96 gives the logical-to-physical scale; at 144 DPI it
    // is 1.5, so 360 logical pixels become 540.
    double ratio() { return GetMonitorDpi(MonitorFromWindow(window(), MONITOR_DEFAULTTONEAREST)) / 96.0; }
    // Outer rectangle in screen pixels, frame included; if GetWindowRect fails, the
    // zero-initialised rectangle is returned.
    RECT bounds() {
        RECT r{};
        GetWindowRect(window(), &r);
        return r;
    }
    Recorder recorder;
};

TEST_F(WindowControlTest, StartOptionsGiveAFramelessFixedHiddenWindowOffTheTaskBar) {
    WindowService& windows = WindowService::instance();
    // Starting maximized lets the later IsZoomed check show that the start options bring the
    // window back to the normal state.
    ShowWindow(window(), SW_MAXIMIZE); // a window in another state is first brought back
    bool callbackDone = false;
    WindowOptions options;
    options.titleBarStyle = TitleBarStyle::Hidden;
    options.windowButtonVisibility = false;
    options.size = tw::plugins::Size{360, 520};
    options.backgroundColor = 0xFFFFFFFFu;
    options.skipTaskbar = true;
    // The style and size are checked as soon as this await returns, but the callback's effects
    // only after pumpUntil sees callbackDone, so the test never assumes the callback has finished
    // when the returned future completes.
    await(windows.waitUntilReadyToShow(options, [&]() -> tw::Future<void> {
        co_await WindowService::instance().setResizable(false);
        co_await WindowService::instance().hide();
        callbackDone = true;
    }));
    EXPECT_FALSE(IsZoomed(window()));
    const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, 0) << "no title bar, no caption buttons";
    EXPECT_NE(GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    RECT r = bounds();
    // Sizes are logical and scaled by the monitor ratio before rounding: at 1.25, 360 and 520
    // become 450 and 650.
    EXPECT_EQ(r.right - r.left, std::lround(360 * ratio()));
    EXPECT_EQ(r.bottom - r.top, std::lround(520 * ratio()));
    // The client area covers the whole window.
    RECT client{};
    GetClientRect(window(), &client);
    // The client rectangle matching the outer one shows that no frame or caption remains.
    EXPECT_EQ(client.right, r.right - r.left);
    EXPECT_EQ(client.bottom, r.bottom - r.top);

    ASSERT_TRUE(pumpUntil([&] { return callbackDone; }));
    EXPECT_EQ(GetWindowLongPtrW(window(), GWL_STYLE) & WS_THICKFRAME, 0) << "not resizable";
    EXPECT_FALSE(IsWindowVisible(window()));
    EXPECT_FALSE(await(windows.isMaximized()));
    EXPECT_FALSE(await(windows.isMinimized()));
    EXPECT_FALSE(await(windows.isFullScreen()));
}

TEST_F(WindowControlTest, PositionAndSizeAreLogicalPixelsAtTheGivenRatio) {
    WindowService& windows = WindowService::instance();
    await(windows.setTitleBarStyle(TitleBarStyle::Hidden, false));
    // At ratio 1.0, logical and physical pixels coincide, so the rectangle repeats the given
    // numbers.
    await(windows.setPosition({564, 172}, 1.0));
    await(windows.setSize({360, 520}, 1.0));
    RECT r = bounds();
    EXPECT_EQ(r.left, 564);
    EXPECT_EQ(r.top, 172);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 520);
    // Real numbers travel unrounded: 100.5 x 1.5 is 150.75, a pixel of 151.
    await(windows.setPosition({100.5, 48.25}, 1.5));
    await(windows.setSize({360, 520}, 1.25));
    r = bounds();
    EXPECT_EQ(r.left, 151);
    // 48.25 x 1.5 is 72.375, which rounds to 72; the size at 1.25 gives 450 by 650.
    EXPECT_EQ(r.top, 72);
    EXPECT_EQ(r.right - r.left, 450);
    EXPECT_EQ(r.bottom - r.top, 650);
}

TEST_F(WindowControlTest, ShowRestoresAndActivatesHideHidesAndFocusEventsArrive) {
    WindowService& windows = WindowService::instance();
    windows.addListener(&recorder);
    await(windows.isMaximized()); // the native side has the listener once a later call is answered
    await(windows.hide());
    EXPECT_FALSE(IsWindowVisible(window()));
    // Minimizing outside the service means show() must both restore the iconic window and make it
    // visible.
    ShowWindow(window(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window()));
    await(windows.show());
    EXPECT_TRUE(IsWindowVisible(window()));
    EXPECT_FALSE(IsIconic(window()));
    await(windows.focus());
    EXPECT_EQ(GetForegroundWindow(), window());
    // Keyboard focus goes to the host's view, not to the top-level window.
    EXPECT_EQ(GetFocus(), host().view());
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("focus"); }));

    // Another window takes the activation: the window lost the focus.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 100, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    // On failure, the events that did arrive are printed.
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("blur"); })) << ::testing::PrintToString(recorder.events);
    DestroyWindow(other);
    // These come from the earlier native minimize and the restore done by show(), both after the
    // listener was registered.
    EXPECT_TRUE(recorder.saw("minimize"));
    EXPECT_TRUE(recorder.saw("restore"));
    await(windows.hide());
    EXPECT_FALSE(IsWindowVisible(window()));
}

TEST_F(WindowControlTest, StateChangesArriveAsEventsAndAreUndone) {
    WindowService& windows = WindowService::instance();
    windows.addListener(&recorder);
    await(windows.isMaximized()); // the native side has the listener once a later call is answered
    // Maximizing natively, not through the service, shows that isMaximized reads the window's
    // actual state.
    ShowWindow(window(), SW_MAXIMIZE);
    EXPECT_TRUE(await(windows.isMaximized()));
    await(windows.unmaximize());
    EXPECT_FALSE(IsZoomed(window()));
    await(windows.setFullScreen(true));
    EXPECT_TRUE(await(windows.isFullScreen()));
    await(windows.setFullScreen(false));
    SetWindowPos(window(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Events arrive asynchronously, so the test pumps until the last two expected ones are seen
    // before checking the earlier ones.
    ASSERT_TRUE(pumpUntil([&] { return recorder.saw("moved") && recorder.saw("leave-full-screen"); }));
    EXPECT_TRUE(recorder.saw("maximize"));
    EXPECT_TRUE(recorder.saw("unmaximize"));
    EXPECT_TRUE(recorder.saw("enter-full-screen"));
}

TEST_F(WindowControlTest, DestroyEndsTheWindowAndBadArgumentsAreRefused) {
    WindowService& windows = WindowService::instance();
    // A string where a number is expected, and an unknown method, are sent over the raw channel to
    // bypass the typed service; both must come back as PlatformError.
    EXPECT_THROW(await(tw::MethodChannel("tidewink/window_control").invoke("setSize", {{"width", "wide"}})),
                 tw::PlatformError);
    EXPECT_THROW(await(tw::MethodChannel("tidewink/window_control").invoke("noSuchMethod")),
                 tw::PlatformError);
    HWND w = window();
    // The handle was saved beforehand and destroy's future is dropped, so completion is judged by
    // IsWindow on the window itself.
    tw::unawaited(windows.destroy());
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(w); }));
}

} // namespace
