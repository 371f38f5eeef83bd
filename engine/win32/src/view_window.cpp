/*
 * Hosts the engine's output in a child window. Create registers the two window classes once per
 * process, then makes a hidden parking window and the view as its child. The view's HWND is linked
 * to this object through GWLP_USERDATA, and WindowProc routes messages to Handle. Handle turns
 * pointer, key, character and focus messages into TwInputEvents for the scheduler, and repaints or
 * re-measures on WM_PAINT, WM_SIZE and DPI changes. Paint copies the scheduler's latest pixel
 * buffer to the screen and fills any uncovered client area with its background colour.
 */
#include "view_window.h"

#include "ui_engine.h"

#include <windowsx.h>

namespace tw::win32 {

namespace {

constexpr wchar_t kViewClass[] = L"TW_ENGINE_VIEW";
constexpr wchar_t kParkingClass[] = L"TW_ENGINE_VIEW_PARKING";

// Asks for the module holding this function's own address, so the classes are registered under the
// engine's module rather than the host executable; the unchanged-refcount flag means the handle
// needs no release.
HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

KeyState CurrentKeys() {
    // A negative GetKeyState result means the high bit is set, that is, the key is down; VK_MENU
    // is the Alt key.
    return KeyState{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

// Drops the alpha byte and reorders the channels: 0xFF00FF00 gives red 0, green 0xFF, blue 0,
// which RGB packs in COLORREF's blue-green-red layout.
COLORREF ColorRefOf(uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

} // namespace

ViewWindow::ViewWindow(view::FrameScheduler& scheduler) : scheduler_(scheduler) {}

// The user-data pointer is cleared first, so messages that DestroyWindow sends back into
// WindowProc find no object and get default handling. When the host has already destroyed the
// view, WM_NCDESTROY has nulled hwnd_ and only the parking window is left.
ViewWindow::~ViewWindow() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (parking_)
        DestroyWindow(parking_);
}

bool ViewWindow::Create(int32_t width, int32_t height) {
    HINSTANCE instance = ThisModule();
    // A function-local static, so registration runs once per process; when it fails, every later
    // call also returns false without retrying.
    static const bool classesRegistered = [instance] {
        WNDCLASSW view{};
        view.style = CS_DBLCLKS;
        view.lpfnWndProc = &ViewWindow::WindowProc;
        view.hInstance = instance;
        view.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        view.lpszClassName = kViewClass;
        WNDCLASSW parking{};
        parking.lpfnWndProc = &DefWindowProcW;
        parking.hInstance = instance;
        parking.lpszClassName = kParkingClass;
        return RegisterClassW(&view) != 0 && RegisterClassW(&parking) != 0;
    }();
    if (!classesRegistered)
        return false;
    // A zero-sized popup that is never shown, kept off the taskbar by WS_EX_TOOLWINDOW; a WS_CHILD
    // window needs a parent, so the view lives here until the host reparents it.
    parking_ = CreateWindowExW(WS_EX_TOOLWINDOW, kParkingClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               instance, nullptr);
    if (!parking_)
        return false;
    // `this` travels as the create parameter that WindowProc stores on WM_NCCREATE, which also
    // sets hwnd_ before this call returns, so messages sent during creation already reach Handle.
    hwnd_ = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height,
                            parking_, nullptr, instance, this);
    if (!hwnd_)
        return false;
    UpdateMetrics();
    return true;
}

void ViewWindow::UpdateMetrics(UINT dpiHint) {
    if (!hwnd_)
        return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    UINT dpi = dpiHint;
    if (dpi == 0) {
        // The parking window sits nowhere in particular; once adopted, the view's monitor counts.
        HWND root = GetAncestor(hwnd_, GA_ROOT);
        dpi = GetMonitorDpi(MonitorFromWindow(root ? root : hwnd_, MONITOR_DEFAULTTONEAREST));
    }
    // The scale is the DPI over 96, so a monitor at 144 DPI gives 1.5 and one at the default 96
    // gives 1.0.
    scheduler_.setMetrics(client.right - client.left, client.bottom - client.top, dpi / 96.0);
}

void ViewWindow::Present() {
    if (!hwnd_)
        return;
    // Invalidates without erasing; UpdateWindow then sends WM_PAINT directly instead of waiting
    // for the queue, which is what makes Present synchronous.
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
}

void ViewWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const tw_pixel_buffer pixels = scheduler_.pixels();
    int shownWidth = 0;
    int shownHeight = 0;
    if (pixels.pixels && pixels.width > 0 && pixels.height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        // The DIB width is the row pitch in pixels (stride over four bytes), so padded rows are
        // read at the right offsets while only pixels.width columns are copied.
        info.bmiHeader.biWidth = pixels.stride_bytes / 4;
        info.bmiHeader.biHeight = -pixels.height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, pixels.width, pixels.height, 0, 0, 0, pixels.height, pixels.pixels, &info,
                          DIB_RGB_COLORS);
        shownWidth = pixels.width;
        shownHeight = pixels.height;
    }
    // Between a resize and the frame drawn for it, the uncovered part shows the background.
    HBRUSH brush = CreateSolidBrush(ColorRefOf(scheduler_.background()));
    // With a 300 by 200 client and a 250 by 180 frame, right is {250,0,300,200} over the full
    // height and below is {0,180,250,200} under the frame only; with no frame, right covers the
    // whole client.
    RECT right{shownWidth, 0, client.right, client.bottom};
    RECT below{0, shownHeight, shownWidth, client.bottom};
    if (right.left < right.right)
        FillRect(dc, &right, brush);
    if (below.top < below.bottom)
        FillRect(dc, &below, brush);
    DeleteObject(brush);
    EndPaint(hwnd_, &paint);
}

void ViewWindow::Pointer(UINT message, WPARAM wparam, POINT point) {
    if (auto event = TranslatePointer(message, wparam, point, CurrentKeys()))
        scheduler_.deliverInput(*event);
}

LRESULT CALLBACK ViewWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The first message carrying the CREATESTRUCT; any message before it finds no pointer below
    // and gets default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<ViewWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // Windows destroys the view with its top-level window; the object may outlive it.
        self->hwnd_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    return self->Handle(message, wparam, lparam);
}

LRESULT ViewWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // Reports the background as erased so Windows never clears it; Paint covers every client pixel
    // with either frame or fill, which avoids a flash between the two.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        UpdateMetrics();
        return 0;
    // Sent to the child after its parent's DPI changes; with no hint, UpdateMetrics asks the root
    // window's monitor again.
    case WM_DPICHANGED_AFTERPARENT:
        UpdateMetrics();
        return 0;
    case WM_MOUSEMOVE:
        // A TrackMouseEvent leave request fires only once, so it is renewed on the first move
        // after each WM_MOUSELEAVE, which clears the flag.
        if (!trackingLeave_) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
            trackingLeave_ = TrackMouseEvent(&track) != FALSE;
        }
        Pointer(message, wparam, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_MOUSELEAVE: {
        trackingLeave_ = false;
        TwInputEvent event{};
        event.kind = TW_INPUT_POINTER_EXIT;
        event.modifiers = ModifiersOf(CurrentKeys());
        scheduler_.deliverInput(event);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        // A double click is a second press for the toolkit, which counts clicks itself.
        const UINT press = message == WM_LBUTTONDBLCLK   ? WM_LBUTTONDOWN
                           : message == WM_RBUTTONDBLCLK ? WM_RBUTTONDOWN
                           : message == WM_MBUTTONDBLCLK ? WM_MBUTTONDOWN
                                                         : message;
        // Focus makes the view receive keys and WM_CHAR; capture keeps moves and the release
        // coming here when the pointer leaves the window while pressed.
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        Pointer(press, wparam, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        Pointer(message, wparam, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        // wparam lists the buttons still held after this release, so capture ends only when the
        // last one goes up.
        if ((wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
            ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(hwnd_, &point);
        Pointer(message, wparam, point);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (auto event = TranslateKey(message, wparam, CurrentKeys()))
            scheduler_.deliverInput(*event);
        // System keys keep their meaning for Windows (Alt+F4, the window menu).
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
            break;
        return 0;
    case WM_CHAR:
        // Each UTF-16 unit arrives as its own WM_CHAR; Feed holds a high surrogate until its low
        // one arrives and yields nothing for control characters.
        if (auto codepoint = characters_.Feed(static_cast<uint16_t>(wparam))) {
            TwInputEvent event{};
            event.kind = TW_INPUT_TEXT;
            event.codepoint = *codepoint;
            event.modifiers = ModifiersOf(CurrentKeys());
            scheduler_.deliverInput(event);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        TwInputEvent event{};
        event.kind = message == WM_SETFOCUS ? TW_INPUT_FOCUS_IN : TW_INPUT_FOCUS_OUT;
        scheduler_.deliverInput(event);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

} // namespace tw::win32
