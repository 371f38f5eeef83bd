// TestWindow: a Win32Window that counts its hooks and can fail AfterCreate, with helpers.
#pragma once

#include "tw/host/win32_window.h"

#include <functional>
#include <string>
#include <windows.h>

namespace tw::host::testing {

class TestWindow : public Win32Window {
public:
    using Win32Window::AttachChildView;

    bool after_create_result = true;
    int after_create_calls = 0;
    int before_destroy_calls = 0;
    // Sees each message before the base handles it.
    std::function<void(HWND, UINT)> on_message;

protected:
    bool AfterCreate() override {
        ++after_create_calls;
        return Win32Window::AfterCreate() && after_create_result;
    }
    void BeforeDestroy() override {
        ++before_destroy_calls;
        Win32Window::BeforeDestroy();
    }
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override {
        if (on_message) {
            on_message(hwnd, message);
        }
        return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
    }
};

inline bool ClassRegistered() {
    WNDCLASSW info{};
    return GetClassInfoW(GetModuleHandleW(nullptr), L"HOST_SHELL_WIN32_WINDOW", &info) != 0;
}

// Takes posted WM_QUIT messages off this thread's queue; true when there was one with exit code 0.
// Only WM_QUIT is looked at: a shown window's WM_PAINT would come back until it is painted.
inline bool TakeQuitMessage() {
    MSG message{};
    bool quit = false;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        quit = quit || message.wParam == 0;
    }
    return quit;
}

} // namespace tw::host::testing
