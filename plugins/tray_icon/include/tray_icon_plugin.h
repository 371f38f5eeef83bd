/* tray_icon_plugin.h: the tray service's native side (tray_icon_plugin.dll). */
#ifndef TRAY_ICON_PLUGIN_H
#define TRAY_ICON_PLUGIN_H

#include "tw_engine.h"

#if defined(TRAY_ICON_PLUGIN_BUILDING)
#define TRAY_ICON_PLUGIN_API __declspec(dllexport)
#else
#define TRAY_ICON_PLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the channels "tidewink/tray_icon" and "tidewink/tray_icon/events" (plugins/README.md)
 * up: one icon in the notification area, its tooltip and its context menu. */
TRAY_ICON_PLUGIN_API void RegisterTrayIconPlugin(TwPluginRegistrar* registrar);

#ifdef __cplusplus
}
#endif

#endif
