#include "tw/engine/engine.h"

#include "c_api.h"

namespace tw::engine {

Engine::Engine(Options options)
    : clock_(std::move(options.clock)), runner_(clock_, std::move(options.wake)), messenger_(runner_) {
    fillCoreApi(api_, this);
}

Engine::~Engine() {
    // Queued deliveries point at the messenger, and dropping them releases app-side user data, so
    // the queue goes first.
    runner_.shutDown();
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
