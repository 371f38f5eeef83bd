#pragma once

#include "input_translation.h"
#include "tw/view/frame_scheduler.h"

#include <cstdint>
#include <windows.h>

namespace tw::win32 {

// The view: a child window that shows each frame's pixels, follows its size and the DPI of its
// monitor, and hands its input to the frame scheduler. It starts as a child of a hidden parking
// window of its own until the host adopts it (SetParent).
class ViewWindow {
public:
    explicit ViewWindow(view::FrameScheduler& scheduler);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    // False when the windows cannot be made.
    bool Create(int32_t width, int32_t height);

    HWND hwnd() const { return hwnd_; }
    HWND parking() const { return parking_; }

    // Shows the frame now: the scheduler's pixels are painted before this returns.
    void Present();
    // Reads the size and the monitor's DPI again and tells the scheduler.
    void UpdateMetrics(UINT dpiHint = 0);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void Paint();
    void Pointer(UINT message, WPARAM wparam, POINT point);

    view::FrameScheduler& scheduler_;
    HWND parking_ = nullptr;
    HWND hwnd_ = nullptr;
    bool trackingLeave_ = false;
    CharacterJoiner characters_;
};

} // namespace tw::win32
