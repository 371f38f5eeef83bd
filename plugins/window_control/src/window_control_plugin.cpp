// The window service's native side: the top-level window that holds the engine's view, as the app
// asks for it over "tidewink/window_control", and its events over "tidewink/window_control/events".
#include "window_control_plugin.h"

#include "tw/channels/native.h"
#include "tw/plugins/event_broadcaster.h"
#include "ui_engine.h"

#include <cmath>
#include <memory>
#include <shobjidl.h>
#include <vector>
#include <windows.h>
#include <windowsx.h>

namespace {

using nlohmann::json;
using tw::native::MethodCall;
using tw::native::Reply;

// The method channel for requests and the channel on which window events are broadcast; both must
// match the client's names.
constexpr char kChannel[] = "tidewink/window_control";
constexpr char kEventChannel[] = "tidewink/window_control/events";
// How far in from the edge a frameless, resizable window can be grabbed to resize it, at 96 DPI.
constexpr int kResizeBorder = 6;

// Holds the state of one top-level window: it answers method calls on it, changes its styles and
// placement, and turns its messages into events; the shared_ptr copies held by the method handler
// and the message delegate keep it alive.
class WindowControl {
public:
    // The messenger is fetched once here and used by Attach for both channels.
    explicit WindowControl(TwPluginRegistrar* registrar) : registrar_(registrar) {
        TwPluginRegistrarGetMessenger(registrar_, &messenger_);
    }

    // Must run once, right after construction, with the shared_ptr that owns this object; the
    // handler lambda and a heap-allocated shared_ptr given to the delegate (freed by its deleter)
    // each keep a copy, so the object lives as long as either registration does.
    void Attach(const std::shared_ptr<WindowControl>& self) {
        events_.attach(messenger_, kEventChannel);
        tw::native::setMethodHandler(messenger_, kChannel, [self](const MethodCall& call, Reply& reply) {
            self->Handle(call, reply);
        });
        TwWin32RegistrarAddTopLevelMessageDelegate(
            registrar_,
            [](void* data, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
                // data is the heap-allocated shared_ptr handed in below.
                return (*static_cast<std::shared_ptr<WindowControl>*>(data))
                    ->OnMessage(hwnd, message, wparam, lparam, result);
            },
            new std::shared_ptr<WindowControl>(self),
            [](void* data) { delete static_cast<std::shared_ptr<WindowControl>*>(data); });
    }

private:
    // Looked up on every use, so it is null until the engine's view has a top-level window.
    HWND Window() const { return TwWin32RegistrarGetTopLevelWindow(registrar_); }

    // A positive, finite number from the arguments wins; otherwise the monitor's DPI over 96 is
    // used, e.g. 144 DPI gives 1.5. A zero, negative, infinite or non-number ratio falls back
    // without an error.
    double RatioOf(const json& args, HWND window) const {
        if (args.is_object() && args.contains("devicePixelRatio") && args["devicePixelRatio"].is_number()) {
            const double ratio = args["devicePixelRatio"].get<double>();
            if (ratio > 0 && std::isfinite(ratio))
                return ratio;
        }
        return GetMonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)) / 96.0;
    }

    // The invalid_argument thrown here is caught in Handle and turned into a bad_arguments reply.
    static double Number(const json& args, const char* key) {
        if (!args.is_object() || !args.contains(key) || !args[key].is_number())
            throw std::invalid_argument(std::string("the argument \"") + key + "\" must be a number");
        const double value = args[key].get<double>();
        if (!std::isfinite(value))
            throw std::invalid_argument(std::string("the argument \"") + key + "\" must be finite");
        return value;
    }

    // No conversion is done: 1 or "true" is rejected as a flag.
    static bool Flag(const json& args, const char* key) {
        if (!args.is_object() || !args.contains(key) || !args[key].is_boolean())
            throw std::invalid_argument(std::string("the argument \"") + key + "\" must be true or false");
        return args[key].get<bool>();
    }

    void Handle(const MethodCall& call, Reply& reply) {
        const std::string& m = call.method;
        // Checked before the window test, because this is the one request that is valid without a
        // window; its reply is parked until OnMessage sees the window's first message.
        if (m == "waitUntilReadyToShow") {
            if (Window())
                reply.success();
            else
                waitingForWindow_.push_back(std::move(reply));
            return;
        }
        HWND window = Window();
        if (!window) {
            reply.error("no_window", "The engine's view has no top-level window.");
            return;
        }
        try {
            if (m == "setTitleBarStyle") {
                // A missing key yields "" and is rejected by the check below.
                const std::string style = call.args.is_object() ? call.args.value("titleBarStyle", "") : "";
                if (style != "hidden" && style != "normal")
                    throw std::invalid_argument("titleBarStyle must be \"hidden\" or \"normal\"");
                SetFrameless(window, style == "hidden");
                reply.success();
            } else if (m == "isFullScreen") {
                // Answered from the plugin's own flag, so only full screen entered through
                // setFullScreen is reported.
                reply.success(fullScreen_);
            } else if (m == "setFullScreen") {
                SetFullScreen(window, Flag(call.args, "isFullScreen"));
                reply.success();
            } else if (m == "isMaximized") {
                reply.success(IsZoomed(window) != FALSE);
            } else if (m == "unmaximize") {
                // Not maximised means nothing to do, and it still counts as success; restore below
                // works the same way for minimised.
                if (IsZoomed(window))
                    ShowWindow(window, SW_RESTORE);
                reply.success();
            } else if (m == "isMinimized") {
                reply.success(IsIconic(window) != FALSE);
            } else if (m == "restore") {
                if (IsIconic(window))
                    ShowWindow(window, SW_RESTORE);
                reply.success();
            } else if (m == "setSize") {
                const double ratio = RatioOf(call.args, window);
                // Logical size times ratio, rounded to nearest, e.g. 333 at 1.5 is 499.5 and
                // becomes 500; SetWindowPos sizes the whole window rectangle, frame included.
                const int width = static_cast<int>(std::lround(Number(call.args, "width") * ratio));
                const int height = static_cast<int>(std::lround(Number(call.args, "height") * ratio));
                SetWindowPos(window, nullptr, 0, 0, width, height,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                reply.success();
            } else if (m == "setPosition") {
                const double ratio = RatioOf(call.args, window);
                // Screen coordinates of the window's top-left corner, scaled with the ratio of the
                // monitor the window is on now.
                const int x = static_cast<int>(std::lround(Number(call.args, "x") * ratio));
                const int y = static_cast<int>(std::lround(Number(call.args, "y") * ratio));
                SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                reply.success();
            } else if (m == "setBackgroundColor") {
                if (!call.args.is_object() || !call.args.contains("argb") ||
                    !call.args["argb"].is_number_unsigned())
                    throw std::invalid_argument("argb must be a 32-bit colour");
                // Kept so WM_ERASEBKGND paints with it; invalidating with erase set makes the new
                // colour show at once.
                background_ = call.args["argb"].get<uint32_t>();
                TwWin32RegistrarSetViewBackground(registrar_, background_);
                InvalidateRect(window, nullptr, TRUE);
                reply.success();
            } else if (m == "setSkipTaskbar") {
                SetSkipTaskbar(window, Flag(call.args, "isSkipTaskbar"));
                reply.success();
            } else if (m == "setResizable") {
                SetResizable(window, Flag(call.args, "isResizable"));
                reply.success();
            } else if (m == "show") {
                Show(window);
                reply.success();
            } else if (m == "hide") {
                ShowWindow(window, SW_HIDE);
                reply.success();
            } else if (m == "focus") {
                // The window is brought forward first, then keyboard focus is moved to the
                // engine's view inside it.
                SetForegroundWindow(window);
                SetFocus(TwWin32RegistrarGetView(registrar_));
                reply.success();
            } else if (m == "destroy") {
                // The engine that runs this handler ends with the window; it does so once the
                // handler has returned, so the reply goes out first.
                reply.success();
                DestroyWindow(window);
            } else {
                // Any method name not matched above gets a not-implemented reply.
                reply.notImplemented(m);
            }
        } catch (const std::invalid_argument& e) {
            // Only argument errors are caught here.
            reply.error("bad_arguments", e.what());
        }
    }

    // SWP_FRAMECHANGED makes Windows recompute the non-client area, which sends WM_NCCALCSIZE, so
    // the new style takes effect without moving or resizing the window.
    void ApplyStyle(HWND window, LONG_PTR style) {
        SetWindowLongPtrW(window, GWL_STYLE, style);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // frameless_ is set before ApplyStyle so the WM_NCCALCSIZE that ApplyStyle triggers already
    // sees the new value.
    void SetFrameless(HWND window, bool frameless) {
        frameless_ = frameless;
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        // Without a caption no title and no caption buttons show; the frame's border is taken
        // into the client area by WM_NCCALCSIZE below.
        style = frameless ? (style & ~LONG_PTR(WS_CAPTION)) : (style | WS_CAPTION);
        ApplyStyle(window, style);
    }

    // The maximise box goes together with the thick frame, so a fixed-size window cannot be
    // maximised either; resizable_ also gates the edge hit-testing in OnMessage.
    void SetResizable(HWND window, bool resizable) {
        resizable_ = resizable;
        LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
        style = resizable ? (style | WS_THICKFRAME | WS_MAXIMIZEBOX)
                          : (style & ~LONG_PTR(WS_THICKFRAME | WS_MAXIMIZEBOX));
        ApplyStyle(window, style);
    }

    void SetSkipTaskbar(HWND window, bool skip) {
        LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        // Skipping also clears WS_EX_APPWINDOW, since that bit puts a task bar button on the
        // window; un-skipping only clears the tool-window bit and does not set WS_EX_APPWINDOW
        // back.
        exStyle = skip ? ((exStyle | WS_EX_TOOLWINDOW) & ~LONG_PTR(WS_EX_APPWINDOW))
                       : (exStyle & ~LONG_PTR(WS_EX_TOOLWINDOW));
        SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle);
        // The task bar reads the style when a window is shown; a window on screen now is told
        // through the task bar's own interface.
        ITaskbarList* taskbar = nullptr;
        // If the task bar object cannot be created, for example because COM is not initialised on
        // this thread, only the style change is made.
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                       reinterpret_cast<void**>(&taskbar)))) {
            if (SUCCEEDED(taskbar->HrInit()))
                skip ? taskbar->DeleteTab(window) : taskbar->AddTab(window);
            taskbar->Release();
        }
    }

    void SetFullScreen(HWND window, bool fullScreen) {
        // A request for the current state is a no-op and sends no event.
        if (fullScreen == fullScreen_)
            return;
        if (fullScreen) {
            // Style and placement are saved so leaving full screen can put both back, including a
            // maximised show state.
            savedStyle_ = GetWindowLongPtrW(window, GWL_STYLE);
            savedPlacement_.length = sizeof(savedPlacement_);
            GetWindowPlacement(window, &savedPlacement_);
            MONITORINFO monitor{};
            monitor.cbSize = sizeof(monitor);
            GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
            SetWindowLongPtrW(window, GWL_STYLE, savedStyle_ & ~LONG_PTR(WS_CAPTION | WS_THICKFRAME));
            const RECT& r = monitor.rcMonitor;
            // rcMonitor covers the whole monitor, including the area of the task bar.
            SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE);
            fullScreen_ = true;
            events_.sendType("enter-full-screen");
        } else {
            SetWindowLongPtrW(window, GWL_STYLE, savedStyle_);
            // Restores the saved position, size and show state before the frame is recomputed.
            SetWindowPlacement(window, &savedPlacement_);
            SetWindowPos(window, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            fullScreen_ = false;
            events_.sendType("leave-full-screen");
        }
    }

    void Show(HWND window) {
        // A minimised window is restored to its former size; any other window is just shown.
        ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
        // Windows lets a process take the foreground only while it has the user's last input (the
        // click on the tray icon that asked for the window); otherwise the task bar flashes.
        SetForegroundWindow(window);
    }

    // Returning TRUE means the message is handled with *result; FALSE lets the window's own
    // processing continue.
    BOOL OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
        // Any message to the top-level window proves it exists, so every parked
        // waitUntilReadyToShow reply is answered at that point.
        if (!waitingForWindow_.empty()) {
            for (Reply& reply : waitingForWindow_)
                reply.success();
            waitingForWindow_.clear();
        }
        switch (message) {
        case WM_NCCALCSIZE:
            // When wparam is TRUE, returning 0 without changing the proposed rectangle makes the
            // client area equal the window rectangle.
            if (wparam == TRUE && frameless_ && !fullScreen_) {
                *result = 0; // the client area covers the whole window
                return TRUE;
            }
            break;
        case WM_NCHITTEST:
            // Resize edges exist only for a frameless, resizable window that is neither full
            // screen nor maximised; a point away from the edges falls through to normal
            // hit-testing.
            if (frameless_ && resizable_ && !fullScreen_ && !IsZoomed(hwnd)) {
                const LRESULT edge = HitEdge(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                if (edge != HTCLIENT) {
                    *result = edge;
                    return TRUE;
                }
            }
            break;
        // Fills with background_'s RGB bytes and ignores alpha, e.g. 0xFF102030 paints
        // RGB(0x10,0x20,0x30); returning 1 tells Windows the background is erased.
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(hwnd, &client);
            HBRUSH brush = CreateSolidBrush(
                RGB((background_ >> 16) & 0xFF, (background_ >> 8) & 0xFF, background_ & 0xFF));
            FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
            DeleteObject(brush);
            *result = 1;
            return TRUE;
        }
        case WM_ACTIVATE:
            // WA_INACTIVE sends blur, while both kinds of activation send focus; the message is
            // still passed on.
            events_.sendType(LOWORD(wparam) == WA_INACTIVE ? "blur" : "focus");
            break;
        case WM_CLOSE:
            // Only reported: the message is passed on, so the window closes as usual.
            events_.sendType("close");
            break;
        // During a drag or border resize, each step sends move or resize, and moved or resized is
        // sent once when the loop ends.
        case WM_ENTERSIZEMOVE:
            inSizeMove_ = true;
            movedInLoop_ = sizedInLoop_ = false;
            break;
        case WM_EXITSIZEMOVE:
            inSizeMove_ = false;
            if (sizedInLoop_)
                events_.sendType("resized");
            if (movedInLoop_)
                events_.sendType("moved");
            break;
        case WM_MOVE:
            // Outside a size-move loop, e.g. after setPosition, move and moved go out together.
            events_.sendType("move");
            if (inSizeMove_)
                movedInLoop_ = true;
            else
                events_.sendType("moved");
            break;
        case WM_SIZE:
            OnSize(wparam);
            break;
        default:
            break;
        }
        return FALSE;
    }

    void OnSize(WPARAM kind) {
        // Events come from transitions against the previous kind, so a second SIZE_MAXIMIZED sends
        // nothing, and maximised to restored sends unmaximize rather than resize.
        const WPARAM previous = lastSizeKind_;
        lastSizeKind_ = kind;
        if (kind == SIZE_MAXIMIZED && previous != SIZE_MAXIMIZED) {
            events_.sendType("maximize");
        } else if (kind == SIZE_MINIMIZED && previous != SIZE_MINIMIZED) {
            events_.sendType("minimize");
        } else if (kind == SIZE_RESTORED && previous == SIZE_MAXIMIZED) {
            events_.sendType("unmaximize");
        } else if (kind == SIZE_RESTORED && previous == SIZE_MINIMIZED) {
            events_.sendType("restore");
        } else if (kind == SIZE_RESTORED) {
            events_.sendType("resize");
            if (inSizeMove_)
                sizedInLoop_ = true;
            else
                events_.sendType("resized");
        }
    }

    // The border scales with DPI, e.g. 6 at 144 DPI is 9 pixels; corners are tested first, so a
    // point in both the top and left strips gives HTTOPLEFT.
    LRESULT HitEdge(HWND hwnd, POINT screen) const {
        RECT r{};
        GetWindowRect(hwnd, &r);
        const int border = static_cast<int>(kResizeBorder * GetMonitorDpi(MonitorFromWindow(hwnd, 0)) / 96.0);
        const bool left = screen.x < r.left + border, right = screen.x >= r.right - border;
        const bool top = screen.y < r.top + border, bottom = screen.y >= r.bottom - border;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
        return HTCLIENT;
    }

    TwPluginRegistrar* registrar_;
    TwMessenger* messenger_ = nullptr;
    tw::plugins::EventBroadcaster events_;
    // Replies to waitUntilReadyToShow that arrived before the window existed.
    std::vector<Reply> waitingForWindow_;
    bool frameless_ = false;
    // Starts true, so a frameless window can be resized at its edges until setResizable(false).
    bool resizable_ = true;
    bool fullScreen_ = false;
    // Only meaningful while fullScreen_ is true, and filled in when full screen is entered.
    LONG_PTR savedStyle_ = 0;
    WINDOWPLACEMENT savedPlacement_{};
    // Opaque white until setBackgroundColor is called.
    uint32_t background_ = 0xFFFFFFFFu;
    bool inSizeMove_ = false;
    bool movedInLoop_ = false;
    bool sizedInLoop_ = false;
    // The kind of the last WM_SIZE, which OnSize compares against to find transitions.
    WPARAM lastSizeKind_ = SIZE_RESTORED;
};

} // namespace

// A null registrar is ignored; once Attach returns, the registrations' shared_ptr copies are the
// only owners of the plugin.
void RegisterWindowControlPlugin(TwPluginRegistrar* registrar) {
    if (!registrar)
        return;
    auto plugin = std::make_shared<WindowControl>(registrar);
    plugin->Attach(plugin);
}
