#include "tw/host/plugin_registrant.h"

// The program links the backend bridges in and imports the other three from their plug-in
// libraries, so a missing library stops the program before it runs.
#include "screen_info_plugin.h"
#include "tray_icon_plugin.h"
#include "tw_backend_plugins.h"
#include "window_control_plugin.h"

#include <string>

namespace tw::host {

namespace {

void RegisterPlugin(PluginRegistry& registry, const char* name, void (*registration)(TwPluginRegistrar*)) {
    // The name is made for this one request and goes with it.
    const std::string plugin_name(name);
    registration(registry.GetRegistrarForPlugin(plugin_name.c_str()));
}

} // namespace

void RegisterAllPlugins(PluginRegistry& registry) {
    RegisterPlugin(registry, "DocumentStorePlugin", &RegisterDocumentStorePlugin);
    RegisterPlugin(registry, "BackendAuthPlugin", &RegisterBackendAuthPlugin);
    RegisterPlugin(registry, "BackendCorePlugin", &RegisterBackendCorePlugin);
    RegisterPlugin(registry, "ScreenInfoPlugin", &RegisterScreenInfoPlugin);
    RegisterPlugin(registry, "TrayIconPlugin", &RegisterTrayIconPlugin);
    RegisterPlugin(registry, "WindowControlPlugin", &RegisterWindowControlPlugin);
}

} // namespace tw::host
