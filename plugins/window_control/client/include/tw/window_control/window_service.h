#pragma once

#include "tw/async/future.h"
#include "tw/plugins/event_listeners.h"
#include "tw/plugins/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tw::window_control {

using plugins::Offset;
using plugins::Size;

// The events of the top-level window. Override what you need; the rest are ignored.
class WindowEventHandler {
public:
    virtual ~WindowEventHandler() = default;
    virtual void onFocusGained() {}
    virtual void onFocusLost() {}
    virtual void onWindowClose() {}
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowResize() {}
    virtual void onWindowResized() {}
    virtual void onWindowMove() {}
    virtual void onWindowMoved() {}
    virtual void onWindowEnterFullScreen() {}
    virtual void onWindowLeaveFullScreen() {}
    // Docking to a screen edge as an app bar; a plain Windows window never docks, so these come
    // only from a native side that offers it.
    virtual void onWindowDocked() {}
    virtual void onWindowUndocked() {}
};

enum class TitleBarStyle { Normal, Hidden };

// What waitUntilReadyToShow applies before it starts its callback, in this order: the title bar,
// then leaving full screen, maximised and minimised, the size, the background colour, the task bar.
struct WindowOptions {
    std::optional<TitleBarStyle> titleBarStyle;
    std::optional<bool> windowButtonVisibility;
    std::optional<Size> size;
    std::optional<uint32_t> backgroundColor; // 0xAARRGGBB
    std::optional<bool> skipTaskbar;
};

// The window service, over the channel "tidewink/window_control" (plugins/README.md). Each request
// completes when the native side has handled it; a failure raises tw::PlatformError. Positions and
// sizes are logical pixels; the device pixel ratio given with them (or, when none is given, the
// ratio of the window's monitor) turns them into the window's pixels. UI thread.
class WindowService {
public:
    static WindowService& instance();

    Future<void> ensureInitialized();
    // Tells the native side the app waits for the window, applies `options`, then starts
    // `callback` without waiting for it, and completes.
    Future<void> waitUntilReadyToShow(WindowOptions options, std::function<Future<void>()> callback = {});

    Future<void> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility = true);
    Future<bool> isFullScreen();
    Future<void> setFullScreen(bool fullScreen);
    Future<bool> isMaximized();
    Future<void> unmaximize();
    Future<bool> isMinimized();
    Future<void> restore();
    Future<void> setSize(Size size, std::optional<double> devicePixelRatio = std::nullopt);
    Future<void> setPosition(Offset position, std::optional<double> devicePixelRatio = std::nullopt);
    Future<void> setBackgroundColor(uint32_t argb);
    Future<void> setSkipTaskbar(bool skip);
    Future<void> setResizable(bool resizable);
    Future<void> show();
    Future<void> hide();
    Future<void> focus();
    Future<void> destroy();

    void addListener(WindowEventHandler* handler) { listeners_.add(handler); }
    void removeListener(WindowEventHandler* handler) { listeners_.remove(handler); }

private:
    WindowService();
    plugins::EventListeners<WindowEventHandler> listeners_;
};

} // namespace tw::window_control
