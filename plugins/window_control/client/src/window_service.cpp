/*
 * Implements the client-side WindowService singleton by sending each request as a method call on
 * one shared channel and turning the native side's replies into futures. Setters go through call,
 * which drops any result, and queries go through ask, which reduces the reply to a bool. Size and
 * position requests carry a devicePixelRatio key only when the caller gives one. Events from the
 * event channel reach registered handlers through dispatch, which maps an event's "type" string to
 * a WindowEventHandler member. waitUntilReadyToShow chains several requests in a fixed order,
 * awaiting each before sending the next.
 */
#include "tw/window_control/window_service.h"

#include "tw/channels/method_channel.h"

#include <map>
#include <string>

namespace tw::window_control {

namespace {

// A function-local static, built on first use and shared by every request of this file.
const tw::MethodChannel& channel() {
    static const tw::MethodChannel c("tidewink/window_control");
    return c;
}

// The reply's value is discarded; a failed call surfaces through the co_await, so the returned
// future fails with it.
Future<void> call(std::string method, nlohmann::json args = nullptr) {
    co_await channel().invoke(std::move(method), std::move(args));
}

// A reply that is not a JSON boolean, such as null or a number, counts as false rather than as an
// error.
Future<bool> ask(std::string method) {
    nlohmann::json result = co_await channel().invoke(std::move(method));
    co_return result.is_boolean() && result.get<bool>();
}

// The key is added only when a ratio is given, so without one the native side uses the ratio of
// the window's monitor; for example {width:800,height:600} with 1.5 becomes
// {width:800,height:600,devicePixelRatio:1.5}.
nlohmann::json withRatio(nlohmann::json args, std::optional<double> ratio) {
    if (ratio)
        args["devicePixelRatio"] = *ratio;
    return args;
}

// Owns the callback while it runs: a coroutine lambda keeps its captures in the lambda object.
Future<void> runOwned(std::function<Future<void>()> callback) {
    // The std::function is a coroutine parameter, so it stays in this coroutine's frame until the
    // future it returned has completed.
    co_await callback();
}

// A non-object event, a missing "type" or an unknown type all lead to a failed lookup, and then no
// handler member is called.
void dispatch(WindowEventHandler& handler, const nlohmann::json& event) {
    using Member = void (WindowEventHandler::*)();
    static const std::map<std::string, Member> members = {
        {"focus", &WindowEventHandler::onFocusGained},
        {"blur", &WindowEventHandler::onFocusLost},
        {"close", &WindowEventHandler::onWindowClose},
        {"maximize", &WindowEventHandler::onWindowMaximize},
        {"unmaximize", &WindowEventHandler::onWindowUnmaximize},
        {"minimize", &WindowEventHandler::onWindowMinimize},
        {"restore", &WindowEventHandler::onWindowRestore},
        {"resize", &WindowEventHandler::onWindowResize},
        {"resized", &WindowEventHandler::onWindowResized},
        {"move", &WindowEventHandler::onWindowMove},
        {"moved", &WindowEventHandler::onWindowMoved},
        {"enter-full-screen", &WindowEventHandler::onWindowEnterFullScreen},
        {"leave-full-screen", &WindowEventHandler::onWindowLeaveFullScreen},
        {"docked", &WindowEventHandler::onWindowDocked},
        {"undocked", &WindowEventHandler::onWindowUndocked},
    };
    const auto it = members.find(event.is_object() ? event.value("type", "") : "");
    if (it != members.end())
        (handler.*(it->second))();
}

} // namespace

// Constructed on the first call and the same object afterwards, so listeners_ is set up on the
// event channel only once.
WindowService& WindowService::instance() {
    static WindowService service;
    return service;
}

// listeners_ gets the event channel's name together with dispatch, which turns an event's JSON
// into a handler call.
WindowService::WindowService() : listeners_("tidewink/window_control/events", &dispatch) {}

Future<void> WindowService::ensureInitialized() {
    // The channel needs no set-up; asking a harmless question shows that the native side is there.
    co_await isFullScreen();
}

Future<void> WindowService::waitUntilReadyToShow(WindowOptions options,
                                                 std::function<Future<void>()> callback) {
    // The native side holds this reply until the engine's view has a top-level window, so none of
    // the options below are applied before a window exists.
    co_await call("waitUntilReadyToShow");
    // windowButtonVisibility is only sent together with a title bar style; set alone it has no
    // effect.
    if (options.titleBarStyle)
        co_await setTitleBarStyle(*options.titleBarStyle, options.windowButtonVisibility.value_or(true));
    // Awaited into locals: GCC 12 miscompiles co_await inside a condition.
    const bool fullScreen = co_await isFullScreen();
    // Each state is queried before it is undone, so a window that is already in its normal state
    // gets no extra request.
    if (fullScreen)
        co_await setFullScreen(false);
    const bool maximized = co_await isMaximized();
    if (maximized)
        co_await unmaximize();
    const bool minimized = co_await isMinimized();
    if (minimized)
        co_await restore();
    // Applied after leaving maximised and minimised; with no ratio given, the native side scales
    // by the window monitor's ratio.
    if (options.size)
        co_await setSize(*options.size);
    if (options.backgroundColor)
        co_await setBackgroundColor(*options.backgroundColor);
    if (options.skipTaskbar)
        co_await setSkipTaskbar(*options.skipTaskbar);
    // Started but not awaited: the returned future completes right after the callback begins,
    // whatever the callback later does.
    if (callback)
        tw::unawaited(runOwned(std::move(callback)));
}

// Hidden maps to "hidden" and every other style to "normal", the only two values the native side
// accepts.
Future<void> WindowService::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
    return call("setTitleBarStyle", {{"titleBarStyle", style == TitleBarStyle::Hidden ? "hidden" : "normal"},
                                     {"windowButtonVisibility", windowButtonVisibility}});
}

Future<bool> WindowService::isFullScreen() {
    return ask("isFullScreen");
}
Future<void> WindowService::setFullScreen(bool fullScreen) {
    return call("setFullScreen", {{"isFullScreen", fullScreen}});
}
Future<bool> WindowService::isMaximized() {
    return ask("isMaximized");
}
Future<void> WindowService::unmaximize() {
    return call("unmaximize");
}
Future<bool> WindowService::isMinimized() {
    return ask("isMinimized");
}
Future<void> WindowService::restore() {
    return call("restore");
}

Future<void> WindowService::setSize(Size size, std::optional<double> devicePixelRatio) {
    return call("setSize", withRatio({{"width", size.width}, {"height", size.height}}, devicePixelRatio));
}

Future<void> WindowService::setPosition(Offset position, std::optional<double> devicePixelRatio) {
    return call("setPosition", withRatio({{"x", position.x}, {"y", position.y}}, devicePixelRatio));
}

// Sent as an unsigned number; the native side rejects a negative or fractional value with
// bad_arguments.
Future<void> WindowService::setBackgroundColor(uint32_t argb) {
    return call("setBackgroundColor", {{"argb", argb}});
}
Future<void> WindowService::setSkipTaskbar(bool skip) {
    return call("setSkipTaskbar", {{"isSkipTaskbar", skip}});
}
Future<void> WindowService::setResizable(bool resizable) {
    return call("setResizable", {{"isResizable", resizable}});
}
Future<void> WindowService::show() {
    return call("show");
}
Future<void> WindowService::hide() {
    return call("hide");
}
Future<void> WindowService::focus() {
    return call("focus");
}
// The native side replies before it destroys the window, so this future can still complete.
Future<void> WindowService::destroy() {
    return call("destroy");
}

} // namespace tw::window_control
