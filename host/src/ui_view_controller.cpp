/*
 * Wraps the engine's C interface in three owners. UiEngine::Create turns ProjectSettings into an
 * EngineProperties record and starts the engine; the UiViewController constructor then hands that
 * engine to a new view controller and wraps its view. A failure at either step leaves the
 * controller null and its engine and view empty. Afterwards the controller forwards frame requests
 * and top-level window messages. UiEngine keeps one pending next-frame callback:
 * SetNextFrameCallback stores it and registers with the engine at most once, and the engine's
 * notification runs it through RunNextFrameCallback.
 */
#include "tw/host/ui_view_controller.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace tw::host {

namespace {

// The start-up record points into settings and into argument_texts, which must outlive the
// CreateEngine call that reads it.
EngineProperties MakeEngineProperties(const ProjectSettings& settings,
                                      std::vector<const char*>& argument_texts) {
    // Cleared first so the list holds exactly this call's arguments; each pointer points into
    // settings, which must not change before CreateEngine reads it.
    argument_texts.clear();
    for (const std::string& argument : settings.entry_point_arguments) {
        argument_texts.push_back(argument.c_str());
    }
    EngineProperties properties{};
    properties.assets_path = settings.assets_path.c_str();
    properties.icu_data_path = settings.icu_data_path.c_str();
    properties.app_path = settings.app_library_path.c_str();
    properties.entry_point_name = settings.entry_point_name.c_str();
    properties.argument_count = static_cast<int32_t>(argument_texts.size());
    // With no arguments the engine gets a count of 0 and a null pointer, not the data pointer of
    // an empty vector.
    properties.arguments = argument_texts.empty() ? nullptr : argument_texts.data();
    properties.setting_1 = settings.engine_setting_1;
    properties.setting_2 = settings.engine_setting_2;
    return properties;
}

} // namespace

// ---- UiEngine ---------------------------------------------------------------------------------

std::unique_ptr<UiEngine> UiEngine::Create(const ProjectSettings& settings) {
    std::vector<const char*> argument_texts;
    const EngineProperties properties = MakeEngineProperties(settings, argument_texts);
    // properties and argument_texts both live in this frame until CreateEngine returns, which
    // meets the rule above.
    TwEngine* engine = CreateEngine(&properties);
    if (engine == nullptr) {
        return nullptr;
    }
    // The messenger is fetched once, here, for the engine's whole life.
    return std::unique_ptr<UiEngine>(new UiEngine(engine, GetEngineMessenger(engine)));
}

TwPluginRegistrar* UiEngine::GetRegistrarForPlugin(const char* plugin_name) {
    return ObtainPluginRegistrar(engine, plugin_name);
}

void UiEngine::SetNextFrameCallback(std::function<void()> callback) {
    next_frame_callback = std::move(callback);
    // Only one notification is ever outstanding: two calls before a frame only swap the stored
    // callback, so the second runs once and the first never runs.
    if (!next_frame_requested) {
        next_frame_requested = true;
        NotifyAfterNextFrame(engine, &UiEngine::RunNextFrameCallback, this);
    }
}

// Static trampoline for the engine's C callback; user_data is the this passed when the
// notification was registered, so that engine object must outlive a pending notification.
void UiEngine::RunNextFrameCallback(void* user_data) {
    auto* self = static_cast<UiEngine*>(user_data);
    // Cleared before the callback runs, so a callback that sets another one registers a fresh
    // notification.
    self->next_frame_requested = false;
    // Taken out first: the callback may set the next one.
    std::function<void()> callback = std::exchange(self->next_frame_callback, nullptr);
    if (callback) {
        callback();
    }
}

void UiEngine::ReloadSystemFonts() {
    RefreshSystemFonts(engine);
}

// ---- UiView -----------------------------------------------------------------------------------

HWND UiView::GetNativeWindow() const {
    return GetViewWindow(view);
}

// ---- UiViewController -------------------------------------------------------------------------

UiViewController::UiViewController(int32_t width, int32_t height, const ProjectSettings& settings) {
    // If the engine cannot be made, controller stays null and the check below reports it.
    std::unique_ptr<UiEngine> engine = UiEngine::Create(settings);
    if (engine) {
        // Takes the engine over whatever the outcome: on failure it is gone with the controller.
        controller = CreateViewController(width, height, engine->GetHandle());
    }
    // Covers both a missing engine and a failed controller; ui_engine and ui_view then stay empty.
    if (controller == nullptr) {
        std::cerr << "Failed to create view controller." << std::endl;
        return;
    }
    // The engine is kept only once a controller exists.
    ui_engine = std::move(engine);
    // A controller without a view leaves ui_view empty, so callers must still check the view.
    if (TwView* view = GetControllerView(controller)) {
        ui_view = std::make_unique<UiView>(view);
    }
}

UiViewController::~UiViewController() {
    // After a failed construction there is nothing to release.
    if (controller != nullptr) {
        DestroyViewController(controller);
    }
}

// The :: prefix calls the engine's C function, not this member, which would otherwise recurse.
void UiViewController::RequestFrame() {
    ::RequestFrame(controller);
}

std::optional<LRESULT> UiViewController::HandleTopLevelWindowMessage(HWND hwnd, UINT message, WPARAM wparam,
                                                                     LPARAM lparam) {
    // Without a controller every message goes on to the window's own handling.
    if (controller == nullptr) {
        return std::nullopt;
    }
    LRESULT result = 0;
    // The C call reports whether it consumed the message; only then does its result replace the
    // caller's handling.
    if (!::HandleTopLevelWindowMessage(controller, hwnd, message, wparam, lparam, &result)) {
        return std::nullopt;
    }
    return result;
}

} // namespace tw::host
