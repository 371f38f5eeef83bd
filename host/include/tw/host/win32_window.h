// Win32Window: the base of the host shell's top-level windows.
//
// It registers the window class once for all its objects, creates the native window hidden and
// scaled to its monitor's DPI, gives the frame the user's light or dark theme, binds the native
// window to its object, dispatches messages to the virtual HandleMessage, embeds one child window
// as the whole client area, and destroys the native window with the object. It knows nothing of
// the UI engine; HostWindow derives from it and fills the three hooks.
//
// Everything here runs on the thread that creates the window: Windows calls the window procedure
// there, and the class-wide state is plain statics without locks.
#pragma once

#include <cstdint>
#include <string>
#include <windows.h>

namespace tw::host {

// A window's top-left corner in logical pixels (96 DPI is 1:1).
struct WindowOrigin {
    int32_t x = 0;
    int32_t y = 0;
};

// A window's outer size in logical pixels (96 DPI is 1:1).
struct WindowExtent {
    int32_t width = 0;
    int32_t height = 0;
};

class Win32Window {
public:
    Win32Window();
    // Destroys the native window if it still exists, and unregisters the window class when this was
    // the last window object. A derived class releases its own resources in its own destructor: by
    // the time this runs, the BeforeDestroy that the teardown calls is this class's own.
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden, at origin and size scaled to the DPI of the monitor nearest
    // to the origin, then runs AfterCreate. A window that this object still has is destroyed first.
    // True when the native window exists and AfterCreate returned true.
    [[nodiscard]] bool OpenWindow(const std::wstring& title, const WindowOrigin& origin,
                                  const WindowExtent& size);

    // Whether destroying the native window ends the thread's message loop (PostQuitMessage(0)).
    void SetQuitWhenClosed(bool value) noexcept { quit_when_closed = value; }

    // Shows the window normally; true when it was visible before.
    bool MakeVisible();

    // The client rectangle of the native window, in physical pixels.
    RECT ClientBounds() const;

    // The native window, or null before OpenWindow and after its destruction.
    HWND GetHandle() const noexcept { return window_handle; }

    // Gives a window's frame the user's light or dark app theme. Without a readable setting the
    // frame keeps its look.
    static void ApplyColorTheme(HWND window);
    // The window procedure of the class: binds each native window to its object at WM_NCCREATE and
    // hands every later message to that object's HandleMessage.
    static LRESULT CALLBACK DispatchToOwner(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // The object bound to a native window, or null.
    static Win32Window* OwnerOf(HWND hwnd) noexcept;
    // Lets Windows scale the non-client area with the DPI, where the system offers it.
    static void TryEnableFrameScaling(HWND hwnd);
    // value * scale, truncated toward zero.
    static int32_t ScaleToDpi(int32_t value, double scale) noexcept;

protected:
    // Handles one message of the window; what the base does not handle reaches DefWindowProcW.
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Runs once the native window exists; false makes OpenWindow fail.
    virtual bool AfterCreate();
    // Runs before the native window goes (from TearDown and at WM_DESTROY).
    virtual void BeforeDestroy();

    // Adopts child as the content: it becomes a child of this window, fills the client area and
    // takes the focus. The object never destroys it.
    void AttachChildView(HWND child);

    // Runs BeforeDestroy, destroys the native window if there is one, and unregisters the class
    // when no window object is left.
    void TearDown();

private:
    bool quit_when_closed = false;
    HWND window_handle = nullptr;
    HWND child_view_handle = nullptr;

    // Live Win32Window objects. The class stays registered while one exists.
    static inline int32_t live_window_count = 0;
};

} // namespace tw::host
