/* window_control_plugin.h: the window service's native side (window_control_plugin.dll). */
#ifndef WINDOW_CONTROL_PLUGIN_H
#define WINDOW_CONTROL_PLUGIN_H

#include "tw_engine.h"

#if defined(WINDOW_CONTROL_PLUGIN_BUILDING)
#define WINDOW_CONTROL_PLUGIN_API __declspec(dllexport)
#else
#define WINDOW_CONTROL_PLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the channels "tidewink/window_control" and "tidewink/window_control/events" (plugins/README.md)
 * up on the registrar's engine; they serve the top-level window that holds the engine's view. */
WINDOW_CONTROL_PLUGIN_API void RegisterWindowControlPlugin(TwPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif
