/* tw_backend_plugins.h: the registration functions of the three backend bridges.
 *
 * Each sets its channel handler on the native side's messenger of the registrar's engine; the
 * channel protocol is in backend/README.md. The bridges of one engine share one backend app, which
 * ends with the engine. UI thread, once per engine each.
 *
 * RegisterDocumentStorePlugin and RegisterBackendAuthPlugin have C linkage; RegisterBackendCorePlugin
 * has C++ linkage, since the program exports it under its decorated name.
 */
#ifndef TW_BACKEND_PLUGINS_H
#define TW_BACKEND_PLUGINS_H

#include "tw_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

void RegisterDocumentStorePlugin(TwPluginRegistrar* registrar);
void RegisterBackendAuthPlugin(TwPluginRegistrar* registrar);

#ifdef __cplusplus
} /* extern "C" */

void RegisterBackendCorePlugin(TwPluginRegistrar* registrar);
#endif

#endif /* TW_BACKEND_PLUGINS_H */
