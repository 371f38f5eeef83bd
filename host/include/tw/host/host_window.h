// HostWindow: the program's one top-level window, a Win32Window that hosts the UI engine.
//
// Once its native window exists it creates the engine's view controller from the settings,
// registers the plug-ins, adopts the engine's view as its only child and shows itself after the
// engine's next frame. Every message goes to the engine first while the view controller exists.
// Destroying the native window ends the view controller, and with it the engine and the app.
#pragma once

#include "tw/host/project_settings.h"
#include "tw/host/ui_view_controller.h"
#include "tw/host/win32_window.h"

#include <memory>

namespace tw::host {

class HostWindow : public Win32Window {
public:
    // Keeps a copy of settings: that copy is what reaches the engine.
    explicit HostWindow(const ProjectSettings& settings);
    // The engine goes before the native window, which the base destructor destroys.
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    ProjectSettings project_settings;
    std::unique_ptr<UiViewController> view_controller;
};

} // namespace tw::host
