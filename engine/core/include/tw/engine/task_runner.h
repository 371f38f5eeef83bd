#pragma once

#include "tw/engine/clock.h"
#include "tw/engine/unique_function.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

namespace tw::engine {

// The engine's one task queue. Tasks run on the UI thread, in the order of their due time, and tasks
// due at the same time in the order they were posted. Posting is safe from any thread; the queue's
// lock is the only lock the engine's UI-side code takes.
//
// The wake hook tells the embedding that the queue changed: it should run due tasks soon on the UI
// thread and look again at `nextDueTime()` (the Win32 embedding posts a window message, and re-arms
// a timer after each run). Calls are coalesced: after one wake, the next comes only once a run has
// started. The hook runs under the queue's lock, so it must neither post nor block; in exchange no
// wake is in progress once `shutDown()` returns.
class TaskRunner {
public:
    using WakeHook = std::function<void()>;

    TaskRunner(std::shared_ptr<const Clock> clock, WakeHook wake);
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Any thread. False when the runner was shut down: the task was dropped unrun.
    bool post(UniqueFunction task) { return postDelayed(std::move(task), Clock::Duration::zero()); }
    bool postDelayed(UniqueFunction task, Clock::Duration delay);

    // UI thread. Runs every task that is due now, including those the tasks post meanwhile, and
    // returns how many ran. A task that throws is reported on standard error; the rest still run.
    std::size_t runUntilIdle();

    // Any thread. The due time of the earliest queued task, if any.
    std::optional<Clock::TimePoint> nextDueTime() const;

    const Clock& clock() const { return *clock_; }

    // Drops every queued task unrun, and every task posted from now on. Called as the engine ends.
    void shutDown();

    // What reply handles hold on to: it outlives the runner, so a worker thread that answers late
    // finds the queue shut down instead of a dangling pointer.
    class Queue;
    std::shared_ptr<Queue> queue() const { return queue_; }

private:
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<Queue> queue_;
};

class TaskRunner::Queue {
public:
    Queue(std::shared_ptr<const Clock> clock, WakeHook wake)
        : clock_(std::move(clock)), wake_(std::move(wake)) {}

    bool post(UniqueFunction task, Clock::Duration delay);
    const Clock& clock() const { return *clock_; }
    // Takes the next task due at `now`, if any; clears the wake flag.
    std::optional<UniqueFunction> takeDue();
    std::optional<Clock::TimePoint> nextDueTime() const;
    void shutDown();

private:
    struct Entry {
        Clock::TimePoint due;
        std::uint64_t sequence;
        mutable UniqueFunction task;
        bool operator>(const Entry& other) const {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    std::shared_ptr<const Clock> clock_;
    WakeHook wake_;
    mutable std::mutex mutex_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> entries_;
    std::uint64_t nextSequence_ = 0;
    bool wakePending_ = false;
    bool shutDown_ = false;
};

} // namespace tw::engine
