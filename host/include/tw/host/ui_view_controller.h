// The host's client objects over ui_engine.dll's C functions: UiViewController owns the engine's
// view controller, and through it UiEngine (the engine) and UiView (the view).
//
// Main thread only, like the engine's functions behind them.
#pragma once

#include "tw/host/plugin_registry.h"
#include "tw/host/project_settings.h"
#include "ui_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tw::host {

// The running engine. The view controller owns the engine itself; this object only speaks to it
// and keeps what the host hands it (the next-frame callback).
class UiEngine : public PluginRegistry {
public:
    // CreateEngine with the settings, then GetEngineMessenger. Null when the engine refuses them.
    // The engine is to be handed to CreateViewController right away, which takes it over.
    static std::unique_ptr<UiEngine> Create(const ProjectSettings& settings);

    UiEngine(const UiEngine&) = delete;
    UiEngine& operator=(const UiEngine&) = delete;

    TwEngine* GetHandle() const noexcept { return engine; }
    // The native side's channel endpoint, on which the plug-ins set their handlers.
    TwMessenger* GetMessenger() const noexcept { return messenger; }

    // ObtainPluginRegistrar: the engine's registrar for the name; the engine owns it.
    TwPluginRegistrar* GetRegistrarForPlugin(const char* plugin_name) override;

    // Runs callback once, after the engine's next frame, and then drops it. This object owns the
    // callable until then; a second call before that frame replaces it.
    void SetNextFrameCallback(std::function<void()> callback);

    // Has the engine reload the system's fonts.
    void ReloadSystemFonts();

private:
    UiEngine(TwEngine* engine, TwMessenger* messenger) noexcept : engine(engine), messenger(messenger) {}

    static void RunNextFrameCallback(void* user_data);

    TwEngine* engine;
    TwMessenger* messenger;
    std::function<void()> next_frame_callback;
    // Whether the engine holds a call of RunNextFrameCallback for this object.
    bool next_frame_requested = false;
};

// The engine's view: a child window that shows the app's frames.
class UiView {
public:
    explicit UiView(TwView* view) noexcept : view(view) {}

    // The view's native window, which the host adopts as its child.
    HWND GetNativeWindow() const;

private:
    TwView* view;
};

class UiViewController {
public:
    // Builds the engine from settings and its view controller with a view of width x height
    // physical pixels; the engine then starts the compiled app from the message loop. On failure
    // it writes "Failed to create view controller." to standard error, and engine() and view() are
    // null.
    UiViewController(int32_t width, int32_t height, const ProjectSettings& settings);
    // Ends the view, the engine and the app (DestroyViewController), then lets go of the client
    // objects.
    ~UiViewController();

    UiViewController(const UiViewController&) = delete;
    UiViewController& operator=(const UiViewController&) = delete;

    UiEngine* engine() const noexcept { return ui_engine.get(); }
    UiView* view() const noexcept { return ui_view.get(); }

    // Asks the engine for a frame.
    void RequestFrame();

    // Offers a message of the top-level window to the engine and its plug-ins first; the
    // message's result when one of them handled it.
    std::optional<LRESULT> HandleTopLevelWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    TwViewController* controller = nullptr;
    std::unique_ptr<UiEngine> ui_engine;
    std::unique_ptr<UiView> ui_view;
};

} // namespace tw::host
