/* screen_info_plugin.h: the screen queries' native side (screen_info_plugin.dll). */
#ifndef SCREEN_INFO_PLUGIN_H
#define SCREEN_INFO_PLUGIN_H

#include "tw_engine.h"

#if defined(SCREEN_INFO_PLUGIN_BUILDING)
#define SCREEN_INFO_PLUGIN_API __declspec(dllexport)
#else
#define SCREEN_INFO_PLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the channel "tidewink/screen_info" (plugins/README.md) up: the displays,
 * their bounds, work areas and scale factors. */
SCREEN_INFO_PLUGIN_API void RegisterScreenInfoPlugin(TwPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif
