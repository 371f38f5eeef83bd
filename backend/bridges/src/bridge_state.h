#pragma once

#include "tw/backend/native/backend_app.h"
#include "tw/channels/native.h"
#include "tw_engine.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tw::backend::bridges {

// A failure of a bridge call that is not the backend's: a missing app, a bad argument.
struct BridgeError {
    std::string code;
    std::string message;
};

// What the three bridges of one engine share: the backend app, a worker thread for the blocking
// calls that the UI thread hands over, and the running listeners. Its handlers hold it; it ends
// when the engine releases them, stopping every listener first so that nothing sends afterwards.
class BridgeState {
public:
    static std::shared_ptr<BridgeState> forEngine(TwEngine* engine);

    // The state of the registrar's engine and its native messenger, or nothing for a registrar
    // the engine does not know.
    struct Attached {
        std::shared_ptr<BridgeState> state;
        TwMessenger* messenger;
    };
    static std::optional<Attached> attach(TwPluginRegistrar* registrar);

    // Sets `handler` as the method handler of `channel`, holding the state. UI thread.
    using MethodHandler =
        std::function<void(BridgeState&, const tw::native::MethodCall&, tw::native::Reply&)>;
    static void registerMethods(TwPluginRegistrar* registrar, std::string_view channel,
                                MethodHandler handler);

    BridgeState();
    ~BridgeState();
    BridgeState(const BridgeState&) = delete;
    BridgeState& operator=(const BridgeState&) = delete;

    // Runs `job` on the worker thread, after the jobs before it. Jobs left when the state ends are
    // dropped unrun (their replies then answer "no_reply").
    void post(std::function<void()> job);

    // Answers `reply` from the worker with what `call` returns, or with the error it raises:
    // a native::BackendError or a BridgeError with their code, anything else as "internal".
    void answerOnWorker(tw::native::Reply reply, std::function<nlohmann::json(BridgeState&)> call);

    // The app, or null before initializeApp. Any thread.
    std::shared_ptr<native::BackendApp> app() const;
    // Makes the app on first use; later calls must bring the same options. Raises
    // native::BackendError, or BridgeError "duplicate-app" for other options. Worker thread.
    std::shared_ptr<native::BackendApp> initialize(const BackendOptions& options);

    void addListener(std::int64_t stream, std::unique_ptr<native::QueryListener> listener);
    // Stops the stream's listener at once; it is destroyed on the worker, which waits for its thread.
    void removeListener(std::int64_t stream);
    // For a listener that ended by itself, from its own thread: lets go of it without stopping it
    // (its thread is on its way out); the worker waits for it.
    void retireListener(std::int64_t stream);

private:
    void work();
    std::unique_ptr<native::QueryListener> takeListener(std::int64_t stream);
    void destroyOnWorker(std::unique_ptr<native::QueryListener> listener);

    mutable std::mutex mutex_;
    std::shared_ptr<native::BackendApp> app_;
    std::map<std::int64_t, std::unique_ptr<native::QueryListener>> listeners_;

    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread worker_;
};

} // namespace tw::backend::bridges
