/* ui_engine.h: the C interface of the UI engine's Win32 embedding (ui_engine.dll).
 *
 * Everything here is plain C: handles, integers and NUL-terminated texts. No C++ type, exception or
 * allocation crosses this boundary; what the engine hands out, the engine releases.
 *
 * Index
 *   [SECTION] Export macro
 *   [SECTION] Engine and view controller
 *   [SECTION] Plug-in registrars on Windows
 *   [SECTION] Display
 *   [SECTION] Standard streams
 *
 * Threads: every function below belongs to the thread that runs the message loop (the engine's UI
 * thread), except where it says otherwise.
 */
#ifndef UI_ENGINE_H
#define UI_ENGINE_H

#include "tw_engine.h"

#include <stdint.h>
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

/* [SECTION] Engine and view controller
 *
 * The host's road: CreateEngine, GetEngineMessenger, CreateViewController (which takes the engine
 * over and starts the compiled app), GetControllerView and GetViewWindow (the child window to adopt),
 * ObtainPluginRegistrar for each plug-in, NotifyAfterNextFrame, RequestFrame; every top-level message
 * through HandleTopLevelWindowMessage; DestroyViewController at the end. */

/* The start-up record of an engine. The texts stay the caller's and need to live only during
 * CreateEngine, which copies them. Relative paths are taken from the executable's folder. */
typedef struct EngineProperties {
    const wchar_t* assets_path;   /* the app's asset folder */
    const wchar_t* icu_data_path; /* the engine's text data file (see engine/win32/README.md) */
    const wchar_t* app_path;      /* the compiled app: a DLL, whatever its suffix */
    const char* entry_point_name; /* never null; "" runs the app's default entry, tw_app_main */
    int32_t argument_count;
    const char* const* arguments; /* argument_count UTF-8 texts; null when there are none */
    int32_t setting_1;            /* reserved for the engine; 0 */
    int32_t setting_2;            /* reserved for the engine; 0 */
} EngineProperties;

typedef struct TwViewController TwViewController; /* owns its engine and its view */
typedef struct TwView TwView;                     /* the view: a child window showing the frames */

/* A new engine, not yet running: the app is loaded by CreateViewController. Null when the
 * properties are unusable (null, or a path missing) or the text data file is not the engine's. */
UI_ENGINE_API TwEngine* CreateEngine(const EngineProperties* properties);

/* The native side's channel endpoint, on which plug-ins and bridges set their handlers. */
UI_ENGINE_API TwMessenger* GetEngineMessenger(TwEngine* engine);

/* Takes `engine` over, whatever the outcome, creates its view of width x height physical pixels,
 * loads the compiled app and finds its entry. The entry runs as the engine's first task, from the
 * message loop, so plug-ins registered right after this call are there when the app starts.
 * Null on failure (the app cannot be loaded or lacks its entry, or the view window cannot be
 * made); the engine is then destroyed. */
UI_ENGINE_API TwViewController* CreateViewController(int32_t width, int32_t height, TwEngine* engine);

UI_ENGINE_API TwView* GetControllerView(TwViewController* controller);

/* The view's child window. The host makes it a child of its top-level window (SetParent) and sizes
 * it; the view follows its own size and reports it to the app. */
UI_ENGINE_API HWND GetViewWindow(TwView* view);

/* Runs `callback(user_data)` once, after the next frame has been shown, and then forgets it. Not
 * called if the engine ends first. */
UI_ENGINE_API void NotifyAfterNextFrame(TwEngine* engine, void (*callback)(void* user_data), void* user_data);

/* Asks for a frame. */
UI_ENGINE_API void RequestFrame(TwViewController* controller);

/* Offers a message of the top-level window to the engine and its plug-ins (their delegates, in
 * the order they were added). TRUE when one handled it; *result is then the message's result. */
UI_ENGINE_API BOOL HandleTopLevelWindowMessage(TwViewController* controller, HWND hwnd, UINT message,
                                               WPARAM wparam, LPARAM lparam, LRESULT* result);

/* Reloads the system's fonts (after WM_FONTCHANGE). */
UI_ENGINE_API void RefreshSystemFonts(TwEngine* engine);

/* Ends the view, the engine and the app, and unloads the app. Called while the engine is running
 * one of its own tasks (the app asked to destroy the window), the end comes as soon as that task
 * returns; the controller must not be used after this call either way. */
UI_ENGINE_API void DestroyViewController(TwViewController* controller);

/* The registrar for a plug-in name; the same one for the same name. The engine owns it. */
UI_ENGINE_API TwPluginRegistrar* ObtainPluginRegistrar(TwEngine* engine, const char* plugin_name);

/* [SECTION] Plug-in registrars on Windows
 *
 * What a Win32 plug-in needs beyond tw_engine.h: the view's window, the top-level window around it,
 * the first look at the top-level window's messages, and the colour behind the app's frames. */

/* The view's window; null when the registrar's engine has no view. */
UI_ENGINE_API HWND TwWin32RegistrarGetView(TwPluginRegistrar* registrar);

/* The top-level window that holds the view (its root ancestor); null while the view has not been
 * adopted yet. Ask each time: the answer is the window as it is now. */
UI_ENGINE_API HWND TwWin32RegistrarGetTopLevelWindow(TwPluginRegistrar* registrar);

/* Sees a top-level message before the host. Return TRUE with *result set to handle it (then neither
 * later delegates nor the host see it); FALSE to pass it on. */
typedef BOOL (*TwTopLevelMessageDelegate)(void* user_data, HWND hwnd, UINT message, WPARAM wparam,
                                          LPARAM lparam, LRESULT* result);

/* Adds a delegate; the answer is its id (> 0), or 0 when the registrar has no view. `release` (may
 * be null) releases `user_data` once the delegate is removed: by the call below, or by the engine
 * as it ends, before the plug-ins' channel handlers are released. A delegate may be removed from
 * inside a delegate call. */
UI_ENGINE_API int32_t TwWin32RegistrarAddTopLevelMessageDelegate(TwPluginRegistrar* registrar,
                                                                 TwTopLevelMessageDelegate delegate,
                                                                 void* user_data, TwReleaseFn release);
UI_ENGINE_API void TwWin32RegistrarRemoveTopLevelMessageDelegate(TwPluginRegistrar* registrar,
                                                                 int32_t delegate_id);

/* The colour the view shows behind the app's frame (0xAARRGGBB, opaque white at start); the view
 * draws a new frame with it. */
UI_ENGINE_API void TwWin32RegistrarSetViewBackground(TwPluginRegistrar* registrar, uint32_t argb);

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
