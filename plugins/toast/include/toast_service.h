/* toast_service: the native toast library, loaded by the app at run time by name.
 *
 * One process-wide service. The app initialises it once with its toast identity and then shows
 * toasts; each toast is handed to the operating system on the library's own thread, so no call
 * here waits for the desktop shell.
 *
 * Threading
 *   All functions may be called from any one thread at a time (the app calls them from its UI
 *   thread). toast_service_show only queues the toast and returns at once; the toasts are handed
 *   to the system one after the other in the order of the show calls, and each completion
 *   callback runs on the library's thread, after the previous toast's callback.
 *
 * Errors
 *   Every function that can fail returns a ToastServiceStatus. When it is not TOAST_SERVICE_OK
 *   and the caller passed a non-null `error_text`, *error_text receives a UTF-8 text saying why,
 *   which the caller owns and releases with toast_service_release_text. Texts given to a
 *   completion callback are owned by the callback's receiver in the same way. No function raises
 *   a C++ exception or lets one through.
 *
 * Versions
 *   The caller compares toast_service_abi_version() with TOAST_SERVICE_ABI_VERSION before
 *   anything else, and fills each struct's `struct_size` with sizeof the struct it was compiled
 *   with; the library refuses a size smaller than the one it knows.
 */
#ifndef TOAST_SERVICE_H
#define TOAST_SERVICE_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define TOAST_SERVICE_CALL __cdecl
#ifdef TOAST_SERVICE_BUILDING
#define TOAST_SERVICE_API __declspec(dllexport)
#else
#define TOAST_SERVICE_API __declspec(dllimport)
#endif
#else
#define TOAST_SERVICE_CALL
#define TOAST_SERVICE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TOAST_SERVICE_ABI_VERSION 1u

typedef enum ToastServiceStatus {
    TOAST_SERVICE_OK = 0,
    /* Initialising answered no: the identity was not accepted or the notification area is not
     * available. The service stays uninitialised. */
    TOAST_SERVICE_DECLINED = 1,
    /* toast_service_show before a successful toast_service_initialize. */
    TOAST_SERVICE_NOT_INITIALIZED = 2,
    /* The system did not take the toast. */
    TOAST_SERVICE_REFUSED = 3,
    /* A null pointer, a struct_size too small, text that is not UTF-8. */
    TOAST_SERVICE_INVALID_ARGUMENT = 4,
    /* Out of memory or another failure inside the library. */
    TOAST_SERVICE_INTERNAL_ERROR = 5
} ToastServiceStatus;

/* A UTF-8 text given by pointer and length in bytes; it need not end with a zero byte. A null
 * `data` with length 0 is the empty text. */
typedef struct ToastServiceText {
    const char* data;
    size_t size;
} ToastServiceText;

/* The identity under which toasts appear. */
typedef struct ToastServiceIdentity {
    uint32_t struct_size;
    ToastServiceText display_name;      /* shown as the toasts' source; not empty */
    ToastServiceText app_user_model_id; /* the process's application user model id; 1 to 128 characters */
    ToastServiceText activator_guid;    /* "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case */
    const char* icon_path;              /* zero-terminated UTF-8 path of an .ico file, or null for none */
} ToastServiceIdentity;

/* One toast: a title line and an optional body line. */
typedef struct ToastServiceToast {
    uint32_t struct_size;
    int32_t id;
    ToastServiceText title; /* may be empty */
    int has_body;           /* 0: the toast has the title line alone */
    ToastServiceText body;
} ToastServiceToast;

/* Called once per accepted show, on the library's thread. `status` is TOAST_SERVICE_OK when the
 * toast was handed to the system; otherwise `error_text` (owned by the receiver, release it with
 * toast_service_release_text) says why. It must not call back into the library. */
typedef void(TOAST_SERVICE_CALL* ToastServiceShowDone)(void* context, ToastServiceStatus status,
                                                       char* error_text);

TOAST_SERVICE_API uint32_t TOAST_SERVICE_CALL toast_service_abi_version(void);

/* Prepares the service under `identity` and answers TOAST_SERVICE_OK (yes) or
 * TOAST_SERVICE_DECLINED (no). Waits until the library's thread is ready, which takes
 * milliseconds and never waits for the desktop shell. A second call while initialised takes the
 * new identity; when it answers no, the earlier identity stays in force. */
TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL
toast_service_initialize(const ToastServiceIdentity* identity, char** error_text);

/* Queues one toast and returns at once. TOAST_SERVICE_OK: `done` will be called exactly once,
 * when the toast was handed to the system or could not be. A toast may wait in the queue while
 * the one before it is on screen, so completions can come seconds apart.
 * Any other status (not initialised, invalid argument): `done` is never called. The texts are
 * copied before the call returns. */
TOAST_SERVICE_API ToastServiceStatus TOAST_SERVICE_CALL toast_service_show(const ToastServiceToast* toast,
                                                                           ToastServiceShowDone done,
                                                                           void* context, char** error_text);

/* Fails every toast not yet handed over (their callbacks get TOAST_SERVICE_REFUSED), removes
 * what the service put on screen and stops its thread; afterwards the service is uninitialised.
 * Called before the library is unloaded; a process that just ends need not call it. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_shutdown(void);

/* Releases a text that the library handed out; null is allowed. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_service_release_text(char* text);

#ifdef __cplusplus
}
#endif

#endif
