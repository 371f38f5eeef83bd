/* The recording stand-in of the toast library, for tests on machines without the Windows shell.
 *
 * It exports the whole toast_service.h ABI with the same behaviour as the real library (its own
 * thread, completions in call order, "not initialised" before a yes), records every toast it
 * hands over instead of showing it, and adds these functions for the tests that load it. Tests
 * resolve them from the same loaded module as the service's own functions.
 */
#ifndef TOAST_STANDIN_H
#define TOAST_STANDIN_H

#include "toast_service.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToastStandinRecord {
    int32_t id;
    ToastServiceText title;
    int has_body;
    ToastServiceText body;
} ToastStandinRecord;

/* Forgets every record and the identity, shuts the service down, and answers yes and takes
 * toasts again. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_reset(void);

/* 0: the next initialisations answer no. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_initialize_answer(int yes);

/* Non-zero: the next initialisations fail with TOAST_SERVICE_INTERNAL_ERROR, an error rather than
 * a no. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_initialize_failure(int fail);

/* Non-zero: toasts are refused (completed with TOAST_SERVICE_REFUSED) and not recorded. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_refuse_shows(int refuse);

/* Non-zero: the library's thread holds queued toasts until it is set to 0 again. */
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_paused(int paused);

/* Waits until at least `count` toasts were handed over or refused, at most `timeout_ms`
 * milliseconds; answers whether they were. */
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_wait_for_completions(size_t count,
                                                                            uint32_t timeout_ms);

/* The number of toasts handed over, and one of them in the order they were handed over. The
 * texts stay valid until toast_standin_reset. Answers 0 when `index` is out of range. */
TOAST_SERVICE_API size_t TOAST_SERVICE_CALL toast_standin_toast_count(void);
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_toast_at(size_t index, ToastStandinRecord* record);

/* The identity of the latest successful initialisation (texts valid until toast_standin_reset);
 * answers 0 when there was none. The icon path is null when none was given. */
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_identity(ToastServiceIdentity* identity);

#ifdef __cplusplus
}
#endif

#endif
