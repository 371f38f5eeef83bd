#pragma once

#include "tw/engine/clock.h"
#include "tw/engine/messenger.h"
#include "tw/engine/task_runner.h"
#include "tw_engine_api.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::engine {
class Engine;
}

// The handle behind every TwEngine*: the table's `engine` and what plug-ins are given. Worker
// threads copy it freely and nothing counts those copies, so it is never freed: it outlives its
// engine and holds, until the engine ends, a reference to the task queue. "Any thread" functions
// reach the queue only through queue(), and find it gone (TW_STATUS_SHUT_DOWN) once the engine
// ended. A few dozen bytes per engine stay behind for the process's life.
struct TwEngine {
    TwEngine(tw::engine::Engine* engine, std::shared_ptr<tw::engine::TaskRunner::Queue> queue)
        : owner(engine), queue_(std::move(queue)) {}

    // Any thread. The running engine's task queue, or null once it ended.
    std::shared_ptr<tw::engine::TaskRunner::Queue> queue() const {
        std::lock_guard lock(mutex_);
        return queue_;
    }
    // The engine ends: UI-thread functions see no owner, any-thread ones no queue. The queue itself
    // goes with its last holder (a poster in its call, a reply handle).
    void end() {
        owner = nullptr;
        std::lock_guard lock(mutex_);
        queue_.reset();
    }

    tw::engine::Engine* owner; // UI thread only; null once the engine ended
    TwEngine* nextKept = nullptr;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<tw::engine::TaskRunner::Queue> queue_;
};

struct TwPluginRegistrar {
    tw::engine::Engine* owner;
    std::string name;
};

namespace tw::engine {

// One running engine, platform-neutral: the task runner, the message channels, the plug-in
// registrars and the app face's table. An embedding (Win32, headless) owns it, gives it a clock
// and a wake hook, drains its task runner on the UI thread and adds what it shows.
class Engine {
public:
    struct Options {
        std::shared_ptr<Clock> clock; // required
        TaskRunner::WakeHook wake;    // may be empty
    };

    explicit Engine(Options options);
    // Drops the queued tasks, then releases the channel handlers; the app must be unloaded after.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine behind a handle: null for a null handle or one whose engine ended. UI thread.
    static Engine* from(TwEngine* handle) { return handle ? handle->owner : nullptr; }
    // Valid for the process's life, also after this engine ended.
    TwEngine* handle() { return handle_; }

    TaskRunner& taskRunner() { return runner_; }
    Messenger& messenger() { return messenger_; }
    const Clock& clock() const { return *clock_; }

    // The app face. Embeddings fill the entries appended after the core ones before running the app.
    TwEngineApi& api() { return api_; }

    // The registrar for a plug-in name; the same one for the same name. UI thread.
    TwPluginRegistrar* obtainRegistrar(std::string_view pluginName);

    // Calls the app's entry function with the table and `arguments`, which the engine keeps until it
    // ends. UI thread, once. Returns the entry's status.
    TwStatus runApp(TwAppMainFn entry, std::vector<std::string> arguments);

    // A slot for the embedding, so its registrar operations find their view from the engine.
    void setEmbeddingData(void* data) { embeddingData_ = data; }
    void* embeddingData() const { return embeddingData_; }

private:
    std::shared_ptr<Clock> clock_;
    TaskRunner runner_;
    TwEngine* handle_;
    Messenger messenger_;
    TwEngineApi api_{};
    std::map<std::string, std::unique_ptr<TwPluginRegistrar>, std::less<>> registrars_;
    std::vector<std::string> arguments_;
    std::vector<const char*> argv_;
    void* embeddingData_ = nullptr;
};

} // namespace tw::engine
