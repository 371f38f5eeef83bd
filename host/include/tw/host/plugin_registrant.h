// RegisterAllPlugins: connects the program's six native plug-in endpoints to the engine.
#pragma once

#include "tw/host/plugin_registry.h"

namespace tw::host {

// Registers, in this fixed order: DocumentStorePlugin, BackendAuthPlugin, BackendCorePlugin (the
// three backend bridges linked into the program), ScreenInfoPlugin, TrayIconPlugin and
// WindowControlPlugin (the plug-in libraries the program imports). Each gets the registrar that
// the engine hands out for its name. Nothing is checked, retried or skipped.
void RegisterAllPlugins(PluginRegistry& registry);

} // namespace tw::host
