/* tw_view.h: the view protocol between the engine and the app: the view's metrics, frames, input
 * and the clipboard.
 *
 * Index
 *   [SECTION] Metrics
 *   [SECTION] Input events
 *   [SECTION] The app's view callbacks
 *   [SECTION] What the engine offers (entries of the app-face table, tw_engine_api.h)
 *
 * A frame, step by step:
 *   1. The app calls request_frame when something it shows has changed (never in a loop: an idle
 *      window costs no CPU). The embedding also asks for a frame itself: on first show, on a size or
 *      scale change, and when the host calls RequestFrame.
 *   2. The embedding runs on_begin_frame on the UI thread, once per frame, with the frame's time on
 *      the engine's clock. Several requests before that give one frame.
 *   3. Inside on_begin_frame the app builds, lays out and paints, and calls submit_frame with the
 *      display list (tw_display_list.h). An app that submits nothing keeps the last list on screen.
 *   4. After on_begin_frame returns, the engine rasterises the current list at the view's device
 *      pixel ratio, shows it, and then runs the callbacks waiting for the next frame
 *      (NotifyAfterNextFrame of the Win32 embedding).
 * The headless embedding follows the same steps when a test pumps a frame.
 */
#ifndef TW_VIEW_H
#define TW_VIEW_H

#include "tw_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Metrics
 * ------------------------------------------------------------------------------------------- */

typedef struct TwViewMetrics {
    uint32_t struct_size;
    int32_t width_px;          /* physical pixels */
    int32_t height_px;
    double device_pixel_ratio; /* physical pixels per logical pixel: 1, 1.25, 1.5, 2 ... */
} TwViewMetrics;

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Input events
 * ------------------------------------------------------------------------------------------- */

enum {
    TW_INPUT_POINTER_DOWN = 1,
    TW_INPUT_POINTER_UP = 2,
    TW_INPUT_POINTER_MOVE = 3,  /* also hover: buttons may be 0 */
    TW_INPUT_POINTER_EXIT = 4,  /* the pointer left the view */
    TW_INPUT_WHEEL = 5,         /* wheel_dx, wheel_dy in logical pixels, positive = content moves up/left */
    TW_INPUT_KEY_DOWN = 6,      /* key, modifiers; repeats arrive as further KEY_DOWNs */
    TW_INPUT_KEY_UP = 7,
    TW_INPUT_TEXT = 8,          /* codepoint: one typed character (never a control character) */
    TW_INPUT_FOCUS_IN = 9,      /* the view got the keyboard focus */
    TW_INPUT_FOCUS_OUT = 10
};

/* Buttons, a bit set. */
enum { TW_BUTTON_PRIMARY = 1, TW_BUTTON_SECONDARY = 2, TW_BUTTON_MIDDLE = 4 };

/* Modifiers, a bit set. */
enum { TW_MOD_SHIFT = 1, TW_MOD_CONTROL = 2, TW_MOD_ALT = 4 };

/* Keys the toolkit acts on; other keys arrive as TW_KEY_OTHER with their native code. */
enum {
    TW_KEY_OTHER = 0,
    TW_KEY_BACKSPACE = 1,
    TW_KEY_DELETE = 2,
    TW_KEY_LEFT = 3,
    TW_KEY_RIGHT = 4,
    TW_KEY_UP = 5,
    TW_KEY_DOWN = 6,
    TW_KEY_HOME = 7,
    TW_KEY_END = 8,
    TW_KEY_ENTER = 9,
    TW_KEY_TAB = 10,
    TW_KEY_ESCAPE = 11,
    TW_KEY_A = 12, /* with TW_MOD_CONTROL: select all */
    TW_KEY_C = 13, /* with TW_MOD_CONTROL: copy */
    TW_KEY_V = 14, /* with TW_MOD_CONTROL: paste */
    TW_KEY_X = 15  /* with TW_MOD_CONTROL: cut */
};

typedef struct TwInputEvent {
    uint32_t struct_size;
    int32_t kind;         /* TW_INPUT_* */
    int64_t time_us;      /* the engine's clock */
    double x, y;          /* pointer position in physical pixels of the view (pointer and wheel events) */
    uint32_t buttons;     /* TW_BUTTON_*: the buttons held after the event; for DOWN/UP also `button` */
    uint32_t button;      /* DOWN/UP: the button that changed */
    double wheel_dx, wheel_dy;
    int32_t key;          /* TW_KEY_* */
    uint32_t native_key;  /* the platform's key code (a Windows virtual-key code) */
    uint32_t codepoint;   /* TW_INPUT_TEXT: a Unicode scalar value */
    uint32_t modifiers;   /* TW_MOD_* held during the event */
} TwInputEvent;

/* ---------------------------------------------------------------------------------------------
 * [SECTION] The app's view callbacks
 * ------------------------------------------------------------------------------------------- */

/* Set once by the app (set_view_callbacks). All run on the UI thread, each as a task of its own,
 * never inside a call the app makes. `on_metrics` comes first, before any frame, and again at every
 * change. */
typedef struct TwViewCallbacks {
    uint32_t struct_size;
    void* user_data;
    void (*on_metrics)(void* user_data, const TwViewMetrics* metrics);
    void (*on_begin_frame)(void* user_data, int64_t frame_time_us);
    void (*on_input)(void* user_data, const TwInputEvent* event);
} TwViewCallbacks;

/* ---------------------------------------------------------------------------------------------
 * [SECTION] What the engine offers
 * ------------------------------------------------------------------------------------------- */

/* These are the types of the view entries of TwEngineApi (tw_engine_api.h). UI thread only. */
typedef TwStatus (*TwSetViewCallbacksFn)(TwEngine* engine, const TwViewCallbacks* callbacks);
typedef TwStatus (*TwRequestFrameFn)(TwEngine* engine);
/* `list` is a display list (tw_display_list.h), `size` bytes, copied. Valid inside on_begin_frame. */
typedef TwStatus (*TwSubmitFrameFn)(TwEngine* engine, const uint8_t* list, size_t size);
/* The clipboard's text as UTF-8 in a buffer the engine allocates (none: size 0); free it with
 * free_buffer. */
typedef TwStatus (*TwClipboardGetTextFn)(TwEngine* engine, char** out_text, size_t* out_size);
typedef TwStatus (*TwFreeBufferFn)(TwEngine* engine, void* buffer);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TW_VIEW_H */
