#include "tw/host/plugin_registrant.h"

#include "tw_backend_plugins.h"

#include <string>

// The program links the backend bridges in and imports the other three from their plug-in
// libraries, so a missing library stops the program before it runs.
extern "C" {
__declspec(dllimport) void RegisterScreenInfoPlugin(TwPluginRegistrar* registrar);
__declspec(dllimport) void RegisterTrayIconPlugin(TwPluginRegistrar* registrar);
__declspec(dllimport) void RegisterWindowControlPlugin(TwPluginRegistrar* registrar);
}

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
