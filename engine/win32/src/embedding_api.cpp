// The exported functions of ui_engine.h: argument checks, then the embedding.
#include "embedding.h"
#include "tw_text.h"
#include "ui_engine.h"

using tw::win32::EngineHost;
using tw::win32::ViewController;

namespace {

// The C handles are the C++ objects themselves, seen through opaque types.
TwViewController* HandleOf(ViewController* controller) {
    return reinterpret_cast<TwViewController*>(controller);
}
ViewController* ControllerOf(TwViewController* handle) {
    return reinterpret_cast<ViewController*>(handle);
}

} // namespace

// Any missing path or name, a negative count, or a positive count with no array gives null. A null
// argument string becomes an empty one. Only the text data path is resolved here; the assets and
// app paths are resolved later, in ConfigureFonts and Start.
TwEngine* CreateEngine(const EngineProperties* properties) {
    if (!properties || !properties->assets_path || !properties->icu_data_path || !properties->app_path ||
        !properties->entry_point_name || properties->argument_count < 0 ||
        (properties->argument_count > 0 && !properties->arguments))
        return nullptr;
    EngineHost::Settings settings;
    settings.assetsPath = properties->assets_path;
    settings.textDataPath = tw::win32::ResolveFromExecutable(properties->icu_data_path);
    settings.appPath = properties->app_path;
    settings.entryPointName = properties->entry_point_name;
    for (int32_t i = 0; i < properties->argument_count; ++i)
        settings.arguments.emplace_back(properties->arguments[i] ? properties->arguments[i] : "");
    std::unique_ptr<EngineHost> host = EngineHost::Create(std::move(settings));
    if (!host)
        return nullptr;
    // Owned from here by the view controller that takes it over.
    return host.release()->engine().handle();
}

// Null for an unknown engine; otherwise the messenger's native-side endpoint.
TwMessenger* GetEngineMessenger(TwEngine* engine) {
    EngineHost* host = EngineHost::From(engine);
    return host ? host->engine().messenger().endpoint(tw::engine::Side::Native) : nullptr;
}

TwViewController* CreateViewController(int32_t width, int32_t height, TwEngine* engine) {
    EngineHost* host = EngineHost::From(engine);
    if (!host)
        return nullptr;
    // The host that CreateEngine released is taken back here. When the sizes are negative or
    // Create fails, it is destroyed on return, and the engine handle is no longer valid.
    std::unique_ptr<EngineHost> owned(host);
    if (host->controller() || width < 0 || height < 0)
        return nullptr;
    return HandleOf(ViewController::Create(width, height, std::move(owned)));
}

// The view handle is the ViewWindow's address; GetViewWindow casts it back.
TwView* GetControllerView(TwViewController* controller) {
    return controller ? reinterpret_cast<TwView*>(&ControllerOf(controller)->view()) : nullptr;
}

HWND GetViewWindow(TwView* view) {
    return view ? reinterpret_cast<tw::win32::ViewWindow*>(view)->hwnd() : nullptr;
}

// Ignored after Destroy has dropped the host's callbacks. Before a controller exists, the call
// waits in the host, and Start moves it into the scheduler.
void NotifyAfterNextFrame(TwEngine* engine, void (*callback)(void* user_data), void* user_data) {
    EngineHost* host = EngineHost::From(engine);
    if (!host || !callback || host->afterFrameDropped())
        return;
    tw::engine::UniqueFunction call = host->AfterFrameCall(callback, user_data);
    if (ViewController* controller = host->controller())
        controller->scheduler().notifyAfterNextFrame(std::move(call));
    else
        host->pendingAfterFrame().push_back(std::move(call));
}

void RequestFrame(TwViewController* controller) {
    if (controller)
        ControllerOf(controller)->scheduler().requestFrame();
}

BOOL HandleTopLevelWindowMessage(TwViewController* controller, HWND hwnd, UINT message, WPARAM wparam,
                                 LPARAM lparam, LRESULT* result) {
    if (!controller)
        return FALSE;
    return ControllerOf(controller)->HandleTopLevelMessage(hwnd, message, wparam, lparam, result);
}

// The fonts are configured again and cached glyphs cleared, so no glyph from the old fonts is
// reused. A frame is then requested, but only once a controller exists.
void RefreshSystemFonts(TwEngine* engine) {
    EngineHost* host = EngineHost::From(engine);
    if (!host)
        return;
    host->ConfigureFonts();
    tw_glyph_cache_clear();
    if (ViewController* controller = host->controller())
        controller->scheduler().requestFrame();
}

// The controller may live on until the engine's current task run returns.
void DestroyViewController(TwViewController* controller) {
    if (controller)
        ControllerOf(controller)->Destroy();
}

// Any status other than OK gives null.
TwPluginRegistrar* ObtainPluginRegistrar(TwEngine* engine, const char* plugin_name) {
    TwPluginRegistrar* registrar = nullptr;
    if (TwEngineObtainPluginRegistrar(engine, plugin_name, &registrar) != TW_STATUS_OK)
        return nullptr;
    return registrar;
}

HWND TwWin32RegistrarGetView(TwPluginRegistrar* registrar) {
    ViewController* controller = ViewController::FromRegistrar(registrar);
    return controller ? controller->view().hwnd() : nullptr;
}

HWND TwWin32RegistrarGetTopLevelWindow(TwPluginRegistrar* registrar) {
    ViewController* controller = ViewController::FromRegistrar(registrar);
    return controller ? controller->TopLevelWindow() : nullptr;
}

// Without a controller, release still runs and 0 is returned, matching AddDelegate's refusal.
int32_t TwWin32RegistrarAddTopLevelMessageDelegate(TwPluginRegistrar* registrar,
                                                   TwTopLevelMessageDelegate delegate, void* user_data,
                                                   TwReleaseFn release) {
    ViewController* controller = ViewController::FromRegistrar(registrar);
    if (!controller) {
        if (release)
            release(user_data);
        return 0;
    }
    return controller->AddDelegate(delegate, user_data, release);
}

void TwWin32RegistrarRemoveTopLevelMessageDelegate(TwPluginRegistrar* registrar, int32_t delegate_id) {
    if (ViewController* controller = ViewController::FromRegistrar(registrar))
        controller->RemoveDelegate(delegate_id);
}

// Invalidating without erasing makes the window repaint with the new background.
void TwWin32RegistrarSetViewBackground(TwPluginRegistrar* registrar, uint32_t argb) {
    if (ViewController* controller = ViewController::FromRegistrar(registrar)) {
        controller->scheduler().setBackground(argb);
        InvalidateRect(controller->view().hwnd(), nullptr, FALSE);
    }
}
