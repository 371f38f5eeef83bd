#pragma once

#include "tw/engine/clock.h"
#include "tw/engine/messenger.h"
#include "tw/engine/task_runner.h"
#include "tw_engine_api.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::engine {
class Engine;
}

struct TwEngine {
    tw::engine::Engine* owner;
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

    static Engine* from(TwEngine* handle) { return handle ? handle->owner : nullptr; }
    TwEngine* handle() { return &handle_; }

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
    TwEngine handle_{this};
    std::shared_ptr<Clock> clock_;
    TaskRunner runner_;
    Messenger messenger_;
    TwEngineApi api_{};
    std::map<std::string, std::unique_ptr<TwPluginRegistrar>, std::less<>> registrars_;
    std::vector<std::string> arguments_;
    std::vector<const char*> argv_;
    void* embeddingData_ = nullptr;
};

} // namespace tw::engine
