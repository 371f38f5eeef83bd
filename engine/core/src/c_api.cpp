// The exported C functions: argument checks, then the C++ core.
#include "c_api.h"

#include "reply_handle.h"
#include "tw/engine/engine.h"

#include <chrono>

using tw::engine::Clock;
using tw::engine::Engine;
using tw::engine::Messenger;
using tw::engine::ReplyTarget;
using tw::engine::Side;
using tw::engine::TaskRunner;

namespace {

// A task handed in through the C interface: run at most once, released exactly once.
class CTask {
public:
    // Takes over the TwTask, including the duty to release its user_data.
    explicit CTask(TwTask task) : task_(task) {}
    // Moving leaves the source as an empty TwTask with no release, so only the last holder
    // releases; this is what keeps the release to exactly once as the task moves into the queue.
    CTask(CTask&& other) noexcept : task_(other.task_) { other.task_ = TwTask{}; }
    CTask(const CTask&) = delete;
    // Releases whether or not the task ran, so a task dropped by a failed check or a shut-down
    // queue still frees its user_data.
    ~CTask() {
        if (task_.release)
            task_.release(task_.user_data);
    }
    void operator()() {
        if (task_.run)
            task_.run(task_.user_data);
    }

private:
    TwTask task_;
};

// The "any thread" functions: they reach the engine only through its handle, which outlives it.
TwStatus postTask(TwEngine* handle, TwTask task, int64_t delayUs) {
    // Wrapping the task before any check means every early return below still releases its
    // user_data.
    CTask owned(task); // released here unless the queue takes it
    if (!handle || !task.run)
        return TW_STATUS_INVALID_ARGUMENT;
    // The shared_ptr copy keeps the queue alive for the post below, even if the engine ends
    // meanwhile on the UI thread.
    std::shared_ptr<TaskRunner::Queue> queue = handle->queue();
    if (!queue)
        return TW_STATUS_SHUT_DOWN;
    // post can still fail when the runner was shut down after queue() returned; the task is then
    // dropped unrun.
    return queue->post(std::move(owned), Clock::Duration(delayUs)) ? TW_STATUS_OK : TW_STATUS_SHUT_DOWN;
}

TwStatus now(TwEngine* handle, int64_t* outUs) {
    if (!handle || !outUs)
        return TW_STATUS_INVALID_ARGUMENT;
    std::shared_ptr<TaskRunner::Queue> queue = handle->queue();
    if (!queue)
        return TW_STATUS_SHUT_DOWN;
    *outUs = queue->clock().now().time_since_epoch().count();
    return TW_STATUS_OK;
}

} // namespace

extern "C" {

// Each known status maps to a fixed string, and any other value gets a generic name, so no input
// returns null.
TW_ENGINE_EXPORT const char* TwStatusName(TwStatus status) {
    switch (status) {
    case TW_STATUS_OK:
        return "ok";
    case TW_STATUS_INVALID_ARGUMENT:
        return "invalid argument";
    case TW_STATUS_SHUT_DOWN:
        return "shut down";
    case TW_STATUS_VERSION_MISMATCH:
        return "version mismatch";
    case TW_STATUS_NOT_FOUND:
        return "not found";
    case TW_STATUS_FAILED:
        return "failed";
    default:
        return "unknown status";
    }
}

TW_ENGINE_EXPORT TwStatus TwMessengerSetHandler(TwMessenger* messenger, const char* channel,
                                                size_t channelSize, TwMessageHandler handler, void* userData,
                                                TwReleaseFn release) {
    // No handler takes ownership on this path, so the user data is released here.
    if (!messenger || !channel) {
        if (release)
            release(userData);
        return TW_STATUS_INVALID_ARGUMENT;
    }
    // The channel name is copied from pointer and size, so it need not be NUL-terminated.
    messenger->owner->setHandler(static_cast<Side>(messenger->side), std::string(channel, channelSize),
                                 handler, userData, release);
    return TW_STATUS_OK;
}

TW_ENGINE_EXPORT TwStatus TwMessengerSend(TwMessenger* messenger, const char* channel, size_t channelSize,
                                          const char* message, size_t messageSize, TwReplyCallback onReply,
                                          void* userData, TwReleaseFn release) {
    // Built before the checks, so that on an invalid-argument return its destructor releases
    // userData.
    ReplyTarget target(onReply, userData, release);
    if (!messenger || !channel || (!message && messageSize != 0))
        return TW_STATUS_INVALID_ARGUMENT;
    return messenger->owner->send(static_cast<Side>(messenger->side), std::string(channel, channelSize),
                                  std::string(message ? message : "", messageSize), std::move(target));
}

TW_ENGINE_EXPORT TwStatus TwReplySend(TwReplyHandle* reply, const char* replyBytes, size_t replySize) {
    if (!reply)
        return TW_STATUS_INVALID_ARGUMENT;
    // On this error the handle is still passed to releaseReply rather than left with the caller.
    if (!replyBytes && replySize != 0) {
        tw::engine::releaseReply(reply);
        return TW_STATUS_INVALID_ARGUMENT;
    }
    return tw::engine::sendReply(reply, std::string(replyBytes ? replyBytes : "", replySize));
}

TW_ENGINE_EXPORT TwStatus TwReplyRelease(TwReplyHandle* reply) {
    if (!reply)
        return TW_STATUS_INVALID_ARGUMENT;
    return tw::engine::releaseReply(reply);
}

TW_ENGINE_EXPORT TwStatus TwEngineObtainPluginRegistrar(TwEngine* engine, const char* pluginName,
                                                        TwPluginRegistrar** outRegistrar) {
    if (!engine || !pluginName || !outRegistrar)
        return TW_STATUS_INVALID_ARGUMENT;
    // A valid handle whose engine ended yields no owner, which is reported as shut down rather
    // than as an invalid argument.
    Engine* owner = Engine::from(engine);
    if (!owner)
        return TW_STATUS_SHUT_DOWN;
    *outRegistrar = owner->obtainRegistrar(pluginName);
    return TW_STATUS_OK;
}

TW_ENGINE_EXPORT TwStatus TwPluginRegistrarGetMessenger(TwPluginRegistrar* registrar,
                                                        TwMessenger** outMessenger) {
    if (!registrar || !outMessenger)
        return TW_STATUS_INVALID_ARGUMENT;
    *outMessenger = registrar->owner->messenger().endpoint(Side::Native);
    return TW_STATUS_OK;
}

TW_ENGINE_EXPORT TwStatus TwPluginRegistrarGetEngine(TwPluginRegistrar* registrar, TwEngine** outEngine) {
    if (!registrar || !outEngine)
        return TW_STATUS_INVALID_ARGUMENT;
    *outEngine = registrar->owner->handle();
    return TW_STATUS_OK;
}

// The table's post_task entry points at this same postTask.
TW_ENGINE_EXPORT TwStatus TwEnginePostTask(TwEngine* engine, TwTask task, int64_t delayUs) {
    return postTask(engine, task, delayUs);
}

} // extern "C"

namespace tw::engine {

void fillCoreApi(TwEngineApi& api, Engine* engine) {
    // The table records its own size and version alongside the entries.
    api.struct_size = sizeof(TwEngineApi);
    api.version = TW_ENGINE_API_VERSION;
    api.engine = engine->handle();
    api.post_task = &postTask;
    api.now = &now;
    api.messenger = engine->messenger().endpoint(Side::App);
    api.messenger_set_handler = &TwMessengerSetHandler;
    api.messenger_send = &TwMessengerSend;
    api.reply_send = &TwReplySend;
    api.reply_release = &TwReplyRelease;
}

} // namespace tw::engine
