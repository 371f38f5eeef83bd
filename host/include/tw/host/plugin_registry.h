// PluginRegistry: the face of the engine that the plug-in registration needs.
#pragma once

#include "tw_engine.h"

namespace tw::host {

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;

    // The registrar for a plug-in name (NUL-terminated UTF-8). The engine owns it; the caller
    // neither keeps nor frees it.
    virtual TwPluginRegistrar* GetRegistrarForPlugin(const char* plugin_name) = 0;
};

} // namespace tw::host
