#include "tw/host/host_window.h"

#include "tw/host/plugin_registrant.h"

#include <utility>

namespace tw::host {

namespace {

// The engine's next-frame callback: shows the window once there is something to see.
class ShowOnFirstFrame {
public:
    explicit ShowOnFirstFrame(HostWindow* window) noexcept : window(window) {}

    void operator()() const {
        // Whether it was visible before does not matter here.
        static_cast<void>(window->MakeVisible());
    }

private:
    HostWindow* window;
};

} // namespace

HostWindow::HostWindow(const ProjectSettings& settings) : project_settings(settings) {}

HostWindow::~HostWindow() {
    view_controller.reset();
}

bool HostWindow::AfterCreate() {
    if (!Win32Window::AfterCreate()) {
        return false;
    }
    const RECT bounds = ClientBounds();
    view_controller = std::make_unique<UiViewController>(bounds.right - bounds.left,
                                                         bounds.bottom - bounds.top, project_settings);
    UiEngine* engine = view_controller->engine();
    UiView* view = view_controller->view();
    // The controller stays until BeforeDestroy or the destructor; the window is never shown.
    if (engine == nullptr || view == nullptr) {
        return false;
    }
    RegisterAllPlugins(*engine);
    AttachChildView(view->GetNativeWindow());
    engine->SetNextFrameCallback(ShowOnFirstFrame(this));
    // The callback comes with a frame, so one is asked for.
    view_controller->RequestFrame();
    return true;
}

LRESULT HostWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (view_controller) {
        if (const std::optional<LRESULT> result =
                view_controller->HandleTopLevelWindowMessage(hwnd, message, wparam, lparam)) {
            return *result;
        }
    }
    if (message == WM_FONTCHANGE && view_controller) {
        if (UiEngine* engine = view_controller->engine()) {
            engine->ReloadSystemFonts();
        }
    }
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}

void HostWindow::BeforeDestroy() {
    if (view_controller) {
        // Out of the field before it goes: the engine's end may bring messages of this window.
        std::unique_ptr<UiViewController> ending = std::move(view_controller);
        ending.reset();
    }
    Win32Window::BeforeDestroy();
}

} // namespace tw::host
