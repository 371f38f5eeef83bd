#pragma once

#include "tw/async/completer.h"
#include "tw/async/future.h"
#include "tw/async/ui.h"
#include "tw/async/unique_function.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace tw::preferences {

// One background thread that runs jobs one at a time, in the order they were handed over, so that
// the store's writes land in call order and no fsync holds up the UI thread.
class SerialWorker {
public:
    // The process-wide worker. Never destroyed: its thread waits for work until the process ends.
    static SerialWorker& shared();

    // Queues `job`; any thread.
    void post(UniqueFunction<void()> job);

    // Runs `work()` on the worker and completes the Future on the UI thread with its result or its
    // exception. UI thread.
    template <class F, class T = std::invoke_result_t<F&>>
    Future<T> run(F work) {
        Completer<T> completer;
        Future<T> future = completer.future();
        post([work = std::move(work), completer = std::move(completer)]() mutable {
            Outcome<T> outcome;
            try {
                if constexpr (std::is_void_v<T>)
                    work();
                else
                    outcome.value.emplace(work());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            // Completers belong to the UI thread, so the completion happens there.
            postToUiThread([completer = std::move(completer), outcome = std::move(outcome)]() mutable {
                if (outcome.error)
                    completer.completeError(outcome.error);
                else if constexpr (std::is_void_v<T>)
                    completer.complete();
                else
                    completer.complete(std::move(*outcome.value));
            });
        });
        return future;
    }

private:
    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    SerialWorker() = default;
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<UniqueFunction<void()>> jobs_;
    bool started_ = false;
};

template <>
struct SerialWorker::Outcome<void> {
    std::exception_ptr error;
};

} // namespace tw::preferences
