/*
 * Keeps one BridgeState per engine, shared by that engine's bridges through a registry of weak
 * pointers; the channel handlers hold the strong ones. Each state owns one worker thread that runs
 * posted jobs in order. answerOnWorker turns a job's JSON result or exception into its reply.
 * mutex_ guards the app and the query listeners, which are keyed by stream number; jobsMutex_
 * guards only the job queue and the ending flag. Settings for a new app come from the process-wide
 * override, or else from the environment.
 */
#include "bridge_state.h"

#include "tw/backend/bridge_settings.h"
#include "tw/backend/protocol.h"

namespace tw::backend::bridges {

namespace {

std::mutex overrideMutex;
// Read only in initialize, so an override affects apps made after it, never one that already
// exists.
std::optional<native::ClientSettings> overridden;

std::mutex registryMutex;
// Weak, so the registry never keeps a state alive on its own.
std::map<TwEngine*, std::weak_ptr<BridgeState>> registry;

} // namespace

void overrideClientSettings(std::optional<native::ClientSettings> settings) {
    std::lock_guard lock(overrideMutex);
    overridden = std::move(settings);
}

std::shared_ptr<BridgeState> BridgeState::forEngine(TwEngine* engine) {
    std::lock_guard lock(registryMutex);
    // An engine's address may come again after it ended; its expired entry is then replaced.
    std::shared_ptr<BridgeState> state = registry[engine].lock();
    if (!state) {
        state = std::make_shared<BridgeState>();
        registry[engine] = state;
    }
    return state;
}

std::optional<BridgeState::Attached> BridgeState::attach(TwPluginRegistrar* registrar) {
    TwEngine* engine = nullptr;
    TwMessenger* messenger = nullptr;
    if (TwPluginRegistrarGetEngine(registrar, &engine) != TW_STATUS_OK ||
        TwPluginRegistrarGetMessenger(registrar, &messenger) != TW_STATUS_OK)
        return std::nullopt;
    return Attached{forEngine(engine), messenger};
}

void BridgeState::registerMethods(TwPluginRegistrar* registrar, std::string_view channel,
                                  MethodHandler handler) {
    std::optional<Attached> attached = attach(registrar);
    // If the registrar yields no engine or messenger, no handler is set and the channel stays
    // unanswered.
    if (!attached)
        return;
    tw::native::setMethodHandler(
        attached->messenger, channel,
        [state = attached->state, handler = std::move(handler)](
            const tw::native::MethodCall& call, tw::native::Reply& reply) { handler(*state, call, reply); });
}

// The worker starts with the state and waits in work() for jobs or the end.
BridgeState::BridgeState() : worker_([this] { work(); }) {}

// Order matters here. Listeners are moved out and stopped without mutex_ held. Then ending_ is set
// and the queue taken, so the worker returns without running what was left. Only after join are
// the dropped jobs and the listeners destroyed, outside all locks.
BridgeState::~BridgeState() {
    std::map<std::int64_t, std::unique_ptr<native::QueryListener>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners.swap(listeners_);
    }
    for (auto& [stream, listener] : listeners)
        listener->stop();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(jobsMutex_);
        ending_ = true;
        dropped.swap(jobs_);
    }
    jobsChanged_.notify_all();
    worker_.join();
    dropped.clear();
    listeners.clear();
}

void BridgeState::post(std::function<void()> job) {
    {
        std::lock_guard lock(jobsMutex_);
        // Once ending, new jobs are discarded, and their replies are never sent.
        if (ending_)
            return;
        jobs_.push_back(std::move(job));
    }
    jobsChanged_.notify_one();
}

void BridgeState::work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsChanged_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            // Ending wins over queued jobs, since the destructor has already taken them.
            if (ending_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so other threads, and the job itself, can post meanwhile.
        job();
    }
}

void BridgeState::answerOnWorker(tw::native::Reply reply, std::function<nlohmann::json(BridgeState&)> call) {
    // Held through a shared pointer, so the job stays copyable as std::function requires.
    auto pending = std::make_shared<tw::native::Reply>(std::move(reply));
    // Jobs run only while the state lives (it waits for its worker), so they hold it by address:
    // were a job to own it, the state could end on its own worker.
    post([this, pending, call = std::move(call)] {
        try {
            // Catch order: backend errors keep their code, bridge errors theirs, and any other
            // std::exception is reported with the internal code.
            pending->success(call(*this));
        } catch (const native::BackendError& error) {
            pending->error(error.code(), error.message());
        } catch (const BridgeError& error) {
            pending->error(error.code, error.message);
        } catch (const std::exception& error) {
            pending->error(tw::channels::internalCode, error.what());
        }
    });
}

std::shared_ptr<native::BackendApp> BridgeState::app() const {
    std::lock_guard lock(mutex_);
    return app_;
}

// The check and the store each take mutex_, but the app is built without it, so app() is not held
// up while the new app reads its state.
std::shared_ptr<native::BackendApp> BridgeState::initialize(const BackendOptions& options) {
    {
        std::lock_guard lock(mutex_);
        if (app_) {
            if (app_->options() != options)
                throw BridgeError{std::string(protocol::duplicateAppCode),
                                  "The default app is already initialised with other options."};
            return app_;
        }
    }
    native::ClientSettings settings;
    {
        std::lock_guard lock(overrideMutex);
        // A copy of the override is taken under its own mutex.
        settings = overridden ? *overridden : native::ClientSettings::fromEnvironment();
    }
    auto app = std::make_shared<native::BackendApp>(options, std::move(settings));
    std::lock_guard lock(mutex_);
    app_ = app;
    return app_;
}

void BridgeState::addListener(std::int64_t stream, std::unique_ptr<native::QueryListener> listener) {
    std::lock_guard lock(mutex_);
    listeners_[stream] = std::move(listener);
}

// Returns null for an unknown or already taken stream, so removing a stream twice does nothing the
// second time.
std::unique_ptr<native::QueryListener> BridgeState::takeListener(std::int64_t stream) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(stream);
    if (it == listeners_.end())
        return nullptr;
    std::unique_ptr<native::QueryListener> listener = std::move(it->second);
    listeners_.erase(it);
    return listener;
}

void BridgeState::destroyOnWorker(std::unique_ptr<native::QueryListener> listener) {
    // The wait for its thread, which may be inside a request, belongs on the worker.
    auto shared = std::make_shared<std::unique_ptr<native::QueryListener>>(std::move(listener));
    // Resetting on the worker runs the listener's destructor there. If the state is ending, the
    // job is dropped, and the listener is destroyed with the dropped queue after the join.
    post([shared] { shared->reset(); });
}

// Stops the listener on the calling thread before handing it to the worker; retireListener below
// hands it over without stopping it.
void BridgeState::removeListener(std::int64_t stream) {
    if (std::unique_ptr<native::QueryListener> listener = takeListener(stream)) {
        listener->stop();
        destroyOnWorker(std::move(listener));
    }
}

void BridgeState::retireListener(std::int64_t stream) {
    if (std::unique_ptr<native::QueryListener> listener = takeListener(stream))
        destroyOnWorker(std::move(listener));
}

} // namespace tw::backend::bridges
