#include "tw/engine/engine.h"

#include "c_api.h"

#include <atomic>

namespace tw::engine {

namespace {

// Every handle ever made, so that the ones kept for the process's life stay reachable (leak
// checkers see them as such). Pushed to, never popped.
std::atomic<TwEngine*> keptHandles{nullptr};

TwEngine* keepHandle(Engine* engine, std::shared_ptr<TaskRunner::Queue> queue) {
    auto* handle = new TwEngine(engine, std::move(queue));
    handle->nextKept = keptHandles.load(std::memory_order_relaxed);
    while (!keptHandles.compare_exchange_weak(handle->nextKept, handle, std::memory_order_release,
                                              std::memory_order_relaxed)) {
    }
    return handle;
}

} // namespace

Engine::Engine(Options options)
    : clock_(std::move(options.clock)), runner_(clock_, std::move(options.wake)),
      handle_(keepHandle(this, runner_.queue())), messenger_(runner_) {
    fillCoreApi(api_, this);
}

Engine::~Engine() {
    // Queued deliveries point at the messenger, and dropping them releases app-side user data, so
    // the queue goes first. Then the handle lets go of it: later posts are refused there.
    runner_.shutDown();
    handle_->end();
}

TwPluginRegistrar* Engine::obtainRegistrar(std::string_view pluginName) {
    auto it = registrars_.find(pluginName);
    if (it == registrars_.end()) {
        auto registrar =
            std::make_unique<TwPluginRegistrar>(TwPluginRegistrar{this, std::string(pluginName)});
        it = registrars_.emplace(std::string(pluginName), std::move(registrar)).first;
    }
    return it->second.get();
}

TwStatus Engine::runApp(TwAppMainFn entry, std::vector<std::string> arguments) {
    if (!entry)
        return TW_STATUS_INVALID_ARGUMENT;
    arguments_ = std::move(arguments);
    argv_.clear();
    for (const std::string& argument : arguments_)
        argv_.push_back(argument.c_str());
    return entry(&api_, static_cast<int>(argv_.size()), argv_.empty() ? nullptr : argv_.data());
}

} // namespace tw::engine
