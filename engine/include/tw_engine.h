/* tw_engine.h: the UI engine's C interface, plug-in face.
 *
 * This header is the manual of what native code outside the engine may call: plug-in libraries,
 * the backend bridges and the host shell. Everything here is plain C: opaque handles, UTF-8 byte
 * buffers with explicit lengths, callbacks with a user-data pointer and a release function. No C++
 * type, exception or allocation crosses it. The app face (the API table handed to the compiled app)
 * is in tw_engine_api.h and uses the types declared here.
 *
 * Index
 *   [SECTION] Export macro, status codes
 *   [SECTION] Tasks and callbacks
 *   [SECTION] Message channels
 *   [SECTION] Plug-in registrars
 *
 * Threads. The engine has one UI thread: the thread that runs its task queue (on Windows the
 * process's main thread, which runs the message loop). Functions say where they may be called from.
 * Those marked "any thread" take the engine handle's and the task queue's locks and nothing else.
 * Those marked "any time" may also be called while and after the engine ends: a TwEngine handle
 * stays valid for the process's life, and refuses them with TW_STATUS_SHUT_DOWN once the engine
 * ended. Everything else reached through the engine (messengers, registrars, the app's table)
 * lives only as long as the engine.
 *
 * Message channels in one paragraph. A messenger is one side's endpoint of the engine's named
 * channels: the native side (plug-ins, bridges) has one, the app side has one. A side sets a handler
 * on a channel name and sends messages to the other side's handler of that name. Every message and
 * every reply is delivered as a new task on the UI thread, never inside the sender's call. Each
 * delivered message comes with a reply handle that must be answered or released exactly once; see
 * engine/README.md for the JSON protocol spoken over the channels (method calls, streams).
 */
#ifndef TW_ENGINE_H
#define TW_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Export macro, status codes
 * ------------------------------------------------------------------------------------------- */

/* Functions of this header are exported by the engine library. The engine's own build defines
 * TW_ENGINE_EXPORTS; callers see plain declarations (MinGW binds them through the import library). */
#if defined(_WIN32) && defined(TW_ENGINE_EXPORTS)
#define TW_ENGINE_EXPORT __declspec(dllexport)
#elif defined(__GNUC__) && defined(TW_ENGINE_EXPORTS)
#define TW_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define TW_ENGINE_EXPORT
#endif

/* Every function returns a status. Values are fixed: new ones are only ever added. */
typedef int32_t TwStatus;
enum {
    TW_STATUS_OK = 0,
    TW_STATUS_INVALID_ARGUMENT = 1, /* a null handle or buffer, a size that does not fit */
    TW_STATUS_SHUT_DOWN = 2,        /* the engine is shutting down; nothing was queued */
    TW_STATUS_VERSION_MISMATCH = 3, /* the caller was built against an incompatible interface */
    TW_STATUS_NOT_FOUND = 4,        /* no such entry point, registrar or channel */
    TW_STATUS_FAILED = 5            /* the operation failed; the engine wrote why to standard error */
};

/* A short English name of a status ("ok", "invalid argument", ...), never null, static storage. */
TW_ENGINE_EXPORT const char* TwStatusName(TwStatus status);

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Tasks and callbacks
 * ------------------------------------------------------------------------------------------- */

/* Releases a callback's user data. Called exactly once per user-data pointer handed to the engine
 * with it, after the last callback that uses it. May be null when there is nothing to release. */
typedef void (*TwReleaseFn)(void* user_data);

/* A unit of work for the UI thread. `run` is called at most once, on the UI thread. `release`, when
 * not null, is called exactly once afterwards, or instead of `run` when the engine shuts down first
 * (then on the thread that shuts the engine down, or on the posting thread if it was already shut
 * down). Neither may throw. */
typedef struct TwTask {
    void (*run)(void* user_data);
    TwReleaseFn release;
    void* user_data;
} TwTask;

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Message channels
 * ------------------------------------------------------------------------------------------- */

typedef struct TwEngine TwEngine;           /* one engine; the handle outlives it (see Threads) */
typedef struct TwMessenger TwMessenger;     /* one side's channel endpoint; lives as long as its engine */
typedef struct TwReplyHandle TwReplyHandle; /* the answer to one delivered message; see below */

/* Receives a message sent by the other side on a channel. Runs on the UI thread, as a task of its
 * own. `message` is UTF-8, `message_size` bytes, not NUL-terminated, valid only during the call.
 * The handler owns `reply`: it must call TwReplySend or TwReplyRelease on it exactly once, now or
 * later, from any thread. */
typedef void (*TwMessageHandler)(void* user_data, const char* message, size_t message_size,
                                 TwReplyHandle* reply);

/* Receives the reply to a sent message. Runs on the UI thread, as a task of its own. `reply` is
 * UTF-8, `reply_size` bytes, valid only during the call. */
typedef void (*TwReplyCallback)(void* user_data, const char* reply, size_t reply_size);

/* Sets `handler` as this side's handler of `channel` (UTF-8, `channel_size` bytes), replacing the
 * previous one, whose user data is released once no delivery uses it any more. A null handler
 * removes the channel's handler; messages on it then get a "no_handler" error reply. The user data
 * is released when the handler is replaced or removed, or when the engine ends.
 * UI thread only. */
TW_ENGINE_EXPORT TwStatus TwMessengerSetHandler(TwMessenger* messenger, const char* channel,
                                                size_t channel_size, TwMessageHandler handler,
                                                void* user_data, TwReleaseFn release);

/* Sends `message` (UTF-8, `message_size` bytes, copied) on `channel` to the other side's handler.
 * Delivery is a new task on the UI thread. When `on_reply` is not null it is called exactly once
 * with the reply: the handler's, or an error reply made by the engine ("no_handler" when the other
 * side has no handler on the channel, "no_reply" when its handler released the reply handle without
 * answering). `release` (may be null) then releases `user_data`; when the engine shuts down before
 * the reply arrives only `release` is called.
 * Any thread. While the engine runs; stop sending before it is destroyed. */
TW_ENGINE_EXPORT TwStatus TwMessengerSend(TwMessenger* messenger, const char* channel, size_t channel_size,
                                          const char* message, size_t message_size, TwReplyCallback on_reply,
                                          void* user_data, TwReleaseFn release);

/* Answers a delivered message with `reply` (UTF-8, `reply_size` bytes, copied) and frees the
 * handle: it must not be used again, even when the call fails. The sender's reply callback runs as
 * a new task on the UI thread. Any thread, also after the engine ended (the reply is then dropped;
 * TW_STATUS_SHUT_DOWN is returned when the sender was waiting for it). */
TW_ENGINE_EXPORT TwStatus TwReplySend(TwReplyHandle* reply, const char* reply_bytes, size_t reply_size);

/* Frees a reply handle without answering: the sender gets the error reply
 * {"error":{"code":"no_reply","message":...}}. Any thread, also after the engine ended. */
TW_ENGINE_EXPORT TwStatus TwReplyRelease(TwReplyHandle* reply);

/* ---------------------------------------------------------------------------------------------
 * [SECTION] Plug-in registrars
 * ------------------------------------------------------------------------------------------- */

/* A plug-in's access to the engine, handed out by name. The engine owns it; the plug-in neither
 * keeps nor frees it beyond its registration function. Embeddings add their own operations on a
 * registrar in their own headers (the Win32 embedding: the view's window, top-level messages). */
typedef struct TwPluginRegistrar TwPluginRegistrar;

/* The registration function every plug-in library exports: void RegisterXxxPlugin(TwPluginRegistrar*). */
typedef void (*TwPluginRegisterFn)(TwPluginRegistrar* registrar);

/* The registrar for `plugin_name` (NUL-terminated UTF-8). Asking twice for one name gives the same
 * registrar. UI thread only. */
TW_ENGINE_EXPORT TwStatus TwEngineObtainPluginRegistrar(TwEngine* engine, const char* plugin_name,
                                                        TwPluginRegistrar** out_registrar);

/* The native side's messenger, on which the plug-in sets its channel handlers. UI thread only. */
TW_ENGINE_EXPORT TwStatus TwPluginRegistrarGetMessenger(TwPluginRegistrar* registrar,
                                                        TwMessenger** out_messenger);

/* The engine the registrar belongs to. UI thread only. */
TW_ENGINE_EXPORT TwStatus TwPluginRegistrarGetEngine(TwPluginRegistrar* registrar, TwEngine** out_engine);

/* Posts `task` to the engine's UI thread, to run after `delay_us` microseconds (0: as soon as
 * possible, after the tasks already queued). Any thread, any time: once the engine ended (also
 * when it ends during the call) it returns TW_STATUS_SHUT_DOWN and `task.release` runs on the
 * calling thread, never `task.run`. For plug-ins whose worker threads must hand work to the UI
 * thread; they may keep the handle from TwPluginRegistrarGetEngine for that. */
TW_ENGINE_EXPORT TwStatus TwEnginePostTask(TwEngine* engine, TwTask task, int64_t delay_us);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TW_ENGINE_H */
