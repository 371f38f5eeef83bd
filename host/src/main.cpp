// tidewinkdesk.exe's entry point: console, COM, the engine settings, the host window, the message
// loop. The result is the process's exit code: 0 after the loop, 1 when the window or the engine's
// view could not be made.
#include "tw/host/host_window.h"
#include "tw/host/project_settings.h"
#include "tw/host/utils.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous_instance*/, wchar_t* /*command_line*/,
                      int /*show_command*/) {
    // Started from a command prompt the program writes there; under a debugger it gets a console
    // of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        tw::host::OpenDebugConsole();
    }

    // The start goes on without COM; what needs it reports its own failure.
    static_cast<void>(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    tw::host::ProjectSettings project(L"data");
    project.SetEntryPointArguments(tw::host::CollectLaunchArguments());

    int exit_code = 1;
    tw::host::HostWindow window(project);
    if (window.OpenWindow(L"tidewinkdesk", tw::host::WindowOrigin{10, 10},
                          tw::host::WindowExtent{1280, 720})) {
        window.SetQuitWhenClosed(true);
        MSG message{};
        // GetMessageW answers -1 only for a bad argument; ending there beats spinning on it.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        CoUninitialize();
        exit_code = 0;
    }
    // The window object goes first (the engine view, the native window, the class), then the
    // settings.
    return exit_code;
}
