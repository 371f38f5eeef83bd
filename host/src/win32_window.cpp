#include "tw/host/win32_window.h"

#include "tw/host/unique_handles.h"
#include "ui_engine.h"

#include <dwmapi.h>

namespace tw::host {

namespace {

constexpr wchar_t kWindowClassName[] = L"HOST_SHELL_WIN32_WINDOW";
constexpr int kProgramIconResource = 101;
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr double kBaseDpi = 96.0;

// The one registration of the window class, shared by every Win32Window. It is made on first use
// and lives for the rest of the process.
class WindowClassKeeper {
public:
    static WindowClassKeeper& Instance() {
        static WindowClassKeeper keeper;
        return keeper;
    }

    const wchar_t* EnsureRegistered() {
        if (!registered) {
            WNDCLASSW window_class{};
            window_class.style = CS_HREDRAW | CS_VREDRAW;
            window_class.lpfnWndProc = &Win32Window::DispatchToOwner;
            window_class.cbClsExtra = 0;
            window_class.cbWndExtra = 0;
            window_class.hInstance = GetModuleHandleW(nullptr);
            window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(kProgramIconResource));
            window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            window_class.hbrBackground = nullptr;
            window_class.lpszMenuName = nullptr;
            window_class.lpszClassName = kWindowClassName;
            // A failed registration shows itself when the window cannot be created.
            RegisterClassW(&window_class);
            registered = true;
        }
        return kWindowClassName;
    }

    void Unregister() {
        UnregisterClassW(kWindowClassName, nullptr);
        registered = false;
    }

private:
    WindowClassKeeper() = default;

    bool registered = false;
};

} // namespace

Win32Window::Win32Window() {
    ++live_window_count;
}

Win32Window::~Win32Window() {
    // Counted down first, so that the teardown of the last object sees no object left.
    --live_window_count;
    TearDown();
}

bool Win32Window::OpenWindow(const std::wstring& title, const WindowOrigin& origin,
                             const WindowExtent& size) {
    TearDown();

    const wchar_t* class_name = WindowClassKeeper::Instance().EnsureRegistered();

    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const double scale = GetMonitorDpi(monitor) / kBaseDpi;

    // The manifest makes the process per-monitor DPI aware, so these are physical pixels of the
    // outer window rectangle. Without WS_VISIBLE the window starts hidden.
    const HWND window =
        CreateWindowExW(0, class_name, title.c_str(), WS_OVERLAPPEDWINDOW, ScaleToDpi(origin.x, scale),
                        ScaleToDpi(origin.y, scale), ScaleToDpi(size.width, scale),
                        ScaleToDpi(size.height, scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }

    ApplyColorTheme(window);
    return AfterCreate();
}

RECT Win32Window::ClientBounds() const {
    RECT bounds{};
    GetClientRect(window_handle, &bounds);
    return bounds;
}

void Win32Window::AttachChildView(HWND child) {
    child_view_handle = child;
    SetParent(child, window_handle);
    const RECT bounds = ClientBounds();
    MoveWindow(child, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    SetFocus(child);
}

bool Win32Window::MakeVisible() {
    return ShowWindow(window_handle, SW_SHOWNORMAL) != 0;
}

void Win32Window::ApplyColorTheme(HWND window) {
    DWORD light_theme = 0;
    DWORD size = sizeof(light_theme);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light_theme, &size) != ERROR_SUCCESS) {
        return;
    }
    const BOOL dark = light_theme == 0 ? TRUE : FALSE;
    // Only the frame's look depends on it; a system without the attribute keeps its default frame.
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::DispatchToOwner(HWND hwnd, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* owner = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        TryEnableFrameScaling(hwnd);
        // Someone else's window of this class has no object to bind.
        if (owner != nullptr) {
            owner->window_handle = hwnd;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    if (Win32Window* owner = OwnerOf(hwnd)) {
        return owner->HandleMessage(hwnd, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE has bound the window.
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

Win32Window* Win32Window::OwnerOf(HWND hwnd) noexcept {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void Win32Window::TryEnableFrameScaling(HWND hwnd) {
    // Windows 10 1607 and later scale the frame of per-monitor aware windows themselves; earlier
    // systems lack the function.
    const unique_hmodule user32{LoadLibraryExW(L"User32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
    if (!user32) {
        return;
    }
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    const FARPROC found = GetProcAddress(user32.get(), "EnableNonClientDpiScaling");
    if (found == nullptr) {
        return;
    }
    const auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(reinterpret_cast<void (*)()>(found));
    enable(hwnd);
}

int32_t Win32Window::ScaleToDpi(int32_t value, double scale) noexcept {
    return static_cast<int32_t>(static_cast<double>(value) * scale);
}

LRESULT Win32Window::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        window_handle = nullptr;
        TearDown();
        if (quit_when_closed) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_SIZE: {
        // Whatever kind of size change wparam names, the child fills the client area.
        const RECT bounds = ClientBounds();
        if (child_view_handle != nullptr) {
            MoveWindow(child_view_handle, bounds.left, bounds.top, bounds.right - bounds.left,
                       bounds.bottom - bounds.top, TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        // Deactivation too: the content keeps the focus for when the window comes back.
        if (child_view_handle != nullptr) {
            SetFocus(child_view_handle);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyColorTheme(hwnd);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

bool Win32Window::AfterCreate() {
    return true;
}

void Win32Window::BeforeDestroy() {}

void Win32Window::TearDown() {
    BeforeDestroy();
    if (window_handle != nullptr) {
        DestroyWindow(window_handle);
        window_handle = nullptr;
    }
    if (live_window_count == 0) {
        // While a window of the class still exists (the last object destroying its window),
        // Windows refuses this without harm; the teardown after DestroyWindow then succeeds.
        WindowClassKeeper::Instance().Unregister();
    }
}

} // namespace tw::host
