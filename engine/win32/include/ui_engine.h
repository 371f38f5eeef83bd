/* ui_engine.h: the C interface of the UI engine's Win32 embedding (ui_engine.dll).
 *
 * Everything here is plain C: handles, integers and NUL-terminated texts. No C++ type, exception or
 * allocation crosses this boundary; what the engine hands out, the engine releases.
 *
 * Index
 *   [SECTION] Export macro
 *   [SECTION] Display
 *   [SECTION] Standard streams
 */
#ifndef UI_ENGINE_H
#define UI_ENGINE_H

#include <windows.h>

/* [SECTION] Export macro */

#if defined(UI_ENGINE_BUILDING)
#define UI_ENGINE_API __declspec(dllexport)
#else
#define UI_ENGINE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* [SECTION] Display */

/* The effective DPI of a monitor, as the user's scale setting makes it: 96 means 100 %, 120 means
 * 125 % and so on. Windows reports one value for both axes; this returns it. When the monitor is
 * null or Windows cannot say, the answer is 96, so a caller can always scale by it. */
UI_ENGINE_API UINT GetMonitorDpi(HMONITOR monitor);

/* [SECTION] Standard streams */

/* Makes the engine's own standard output and error follow the process's standard handles as they
 * are now. A GUI program has no usable standard streams when it starts; once it has opened or
 * attached a console and reopened its streams, it calls this so that what the engine writes reaches
 * the same place. Streams whose standard handle is missing are left alone. */
UI_ENGINE_API void SyncEngineStdio(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* UI_ENGINE_H */
