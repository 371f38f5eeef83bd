/* tw_engine_api.h: the UI engine's C interface, app face.
 *
 * The compiled app does not link the engine. The engine loads it and calls its one exported entry
 * function with a table of function pointers, TwEngineApi; everything the app asks of the engine
 * goes through that table. The toolkit holds the table (tw::ui::bind) and is the only code that
 * calls it; app code uses the toolkit.
 *
 * Index
 *   [SECTION] Version and compatibility
 *   [SECTION] The table
 *   [SECTION] The app's entry function
 *
 * Compatibility rule, in the spirit of IMGUI_CHECKVERSION: the table only ever grows at its end.
 * TW_ENGINE_API_VERSION changes only when something already in the table changes meaning, which
 * breaks every app built before. So an app accepts a table whose version equals the one it was
 * built with and whose struct_size is at least the size it knows (TwEngineApiCheckVersion).
 */
#ifndef TW_ENGINE_API_H
#define TW_ENGINE_API_H

#include "tw_engine.h"
#include "tw_text.h"
#include "tw_view.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Version and compatibility
 * ------------------------------------------------------------------------------------------- */

#define TW_ENGINE_API_VERSION 1

/* ---------------------------------------------------------------------------------------------
 * [SECTION] The table
 * ------------------------------------------------------------------------------------------- */

/* Filled by the engine, valid from the entry call until the engine ends; the app keeps the pointer
 * and never writes to it. Every function returns a status and never throws. Worker threads that
 * may outlive the engine copy `engine`, `post_task` and `now` out of the table (the toolkit does
 * so as it binds): those stay valid for the process's life, the table does not. */
typedef struct TwEngineApi {
    uint32_t struct_size; /* sizeof(TwEngineApi) as the engine was built */
    uint32_t version;     /* TW_ENGINE_API_VERSION as the engine was built */
    TwEngine* engine;     /* the first argument of the task and clock functions; outlives the engine */

    /* Tasks. Posts `task` to the UI thread, to run after `delay_us` microseconds of the engine's
     * clock (0: as soon as possible). Tasks run in the order of their due time, and tasks due at
     * the same time in the order they were posted. Any thread: this is the thread-safe post, and
     * it wakes the UI thread's loop. Any time: once the engine ended it returns
     * TW_STATUS_SHUT_DOWN and `task.release` runs on the calling thread, never `task.run`. */
    TwStatus (*post_task)(TwEngine* engine, TwTask task, int64_t delay_us);

    /* The clock. Monotonic microseconds since an arbitrary start, the time base of `post_task`'s
     * delays. The headless embedding's clock moves only when a test advances it. Any thread, any
     * time: TW_STATUS_SHUT_DOWN (and `*out_us` untouched) once the engine ended. */
    TwStatus (*now)(TwEngine* engine, int64_t* out_us);

    /* The app side of the message channels: the same functions as the plug-in face of
     * tw_engine.h (TwMessengerSetHandler, TwMessengerSend, TwReplySend, TwReplyRelease), given
     * here so the app needs no link to the engine. `messenger` is the app side's endpoint. */
    TwMessenger* messenger;
    TwStatus (*messenger_set_handler)(TwMessenger* messenger, const char* channel, size_t channel_size,
                                      TwMessageHandler handler, void* user_data, TwReleaseFn release);
    TwStatus (*messenger_send)(TwMessenger* messenger, const char* channel, size_t channel_size,
                               const char* message, size_t message_size, TwReplyCallback on_reply,
                               void* user_data, TwReleaseFn release);
    TwStatus (*reply_send)(TwReplyHandle* reply, const char* reply_bytes, size_t reply_size);
    TwStatus (*reply_release)(TwReplyHandle* reply);

    /* [SECTION] The view: metrics, frames, input, clipboard (tw_view.h). UI thread only. */
    TwSetViewCallbacksFn set_view_callbacks;
    TwRequestFrameFn request_frame;
    TwSubmitFrameFn submit_frame;
    TwClipboardGetTextFn clipboard_get_text;
    TwFreeBufferFn free_buffer;

    /* [SECTION] Fonts and paragraphs (tw_text.h): the engine's own functions of the same names,
     * so the app lays out text without linking the engine. UI thread only. */
    tw_render_status (*font_resolve)(const char* family, uint32_t weight, uint32_t* font_id);
    tw_render_status (*font_get_metrics)(uint32_t font_id, float font_size, tw_font_metrics* out);
    tw_render_status (*paragraph_layout)(const char* utf8, size_t size, const tw_text_style* style,
                                         float max_width, tw_paragraph** out);
    void (*paragraph_release)(tw_paragraph* paragraph);
    uint64_t (*paragraph_id)(const tw_paragraph* paragraph);
    tw_render_status (*paragraph_get_metrics)(const tw_paragraph* paragraph, tw_paragraph_metrics* out);
    tw_render_status (*paragraph_get_line)(const tw_paragraph* paragraph, uint32_t index, tw_line_metrics* out);
    const char* (*render_last_error)(void);

    /* Fields are only ever added below this line, never reordered or removed; a null entry means
     * this engine does not offer the function. */
} TwEngineApi;

/* 0 (TW_STATUS_OK) when `api` is a table this caller can use: same version, and at least as large
 * as the table the caller was built with. The app calls it first: TW_ENGINE_API_CHECK(api). */
static inline TwStatus TwEngineApiCheckVersion(const TwEngineApi* api, uint32_t version,
                                               uint32_t struct_size) {
    if (api == NULL)
        return TW_STATUS_INVALID_ARGUMENT;
    if (api->version != version || api->struct_size < struct_size)
        return TW_STATUS_VERSION_MISMATCH;
    return TW_STATUS_OK;
}
#define TW_ENGINE_API_CHECK(api)                                                                             \
    TwEngineApiCheckVersion((api), TW_ENGINE_API_VERSION, (uint32_t)sizeof(TwEngineApi))

/* ---------------------------------------------------------------------------------------------
 * [SECTION] The app's entry function
 * ------------------------------------------------------------------------------------------- */

/* The compiled app exports one function of this type; the engine calls it once, on the UI thread,
 * after the plug-ins are registered. `argv` holds `argc` NUL-terminated UTF-8 arguments (null when
 * there are none); they stay valid until the engine ends. The function sets the app up, starts its
 * work as tasks and returns; the engine then runs the app's tasks. A status other than
 * TW_STATUS_OK means the app could not start. */
typedef TwStatus (*TwAppMainFn)(const TwEngineApi* api, int argc, const char* const* argv);

/* The export the engine looks for when the settings name no entry point. */
#define TW_APP_MAIN_NAME "tw_app_main"

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TW_ENGINE_API_H */
