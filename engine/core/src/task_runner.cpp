/*
 * Runs tasks on the thread that calls runUntilIdle, while any thread may post. TaskRunner owns a
 * shared Queue whose entries, kept under a mutex, carry a due time (clock time plus delay) and a
 * rising sequence number that together order them. A post calls the wake hook only if no wake is
 * pending since the last takeDue. After shutDown every post is refused, and queued tasks are
 * destroyed without running.
 */
#include "tw/engine/task_runner.h"

#include <cstdio>
#include <exception>

namespace tw::engine {

bool TaskRunner::Queue::post(UniqueFunction task, Clock::Duration delay) {
    // A delay of -5ms counts as zero, so the task is due at now.
    if (delay < Clock::Duration::zero())
        delay = Clock::Duration::zero();
    {
        std::lock_guard lock(mutex_);
        if (!shutDown_) {
            entries_.push(Entry{clock_->now() + delay, nextSequence_++, std::move(task)});
            // Three posts in a row call wake once. The flag is cleared only by takeDue.
            if (!wakePending_ && wake_) {
                wakePending_ = true;
                wake_();
            }
            return true;
        }
    }
    // Dropped outside the lock: a task's destructor may release user data that posts again.
    task = UniqueFunction();
    return false;
}

std::optional<UniqueFunction> TaskRunner::Queue::takeDue() {
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    // wakePending_ is cleared even when nothing is due, so the next post wakes the loop again.
    if (entries_.empty() || entries_.top().due > clock_->now())
        return std::nullopt;
    UniqueFunction task = std::move(entries_.top().task);
    entries_.pop();
    return task;
}

std::optional<Clock::TimePoint> TaskRunner::Queue::nextDueTime() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return std::nullopt;
    return entries_.top().due;
}

void TaskRunner::Queue::shutDown() {
    // Entries are swapped out under the lock but destroyed after it. A destructor that posts would
    // otherwise block on the mutex, and with shutDown_ set its post is refused.
    decltype(entries_) dropped;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        dropped.swap(entries_);
    }
    // Dropping a task may release user data whose destructor posts; those posts are refused.
    while (!dropped.empty()) {
        UniqueFunction task = std::move(dropped.top().task);
        dropped.pop();
    }
}

TaskRunner::TaskRunner(std::shared_ptr<const Clock> clock, WakeHook wake)
    : clock_(clock), queue_(std::make_shared<Queue>(std::move(clock), std::move(wake))) {}

TaskRunner::~TaskRunner() {
    shutDown();
}

bool TaskRunner::postDelayed(UniqueFunction task, Clock::Duration delay) {
    return queue_->post(std::move(task), delay);
}

std::size_t TaskRunner::runUntilIdle() {
    std::size_t ran = 0;
    // takeDue returns one task per call and releases the lock before the task runs. Tasks that a
    // task posts for now therefore run in this same call, and the loop stops at the first entry
    // that is not yet due.
    while (std::optional<UniqueFunction> task = queue_->takeDue()) {
        // A thrown exception is logged to stderr and still counts as run, and the loop goes on.
        try {
            (*task)();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "engine: a task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "engine: a task failed with an unknown exception\n");
        }
        ++ran;
    }
    return ran;
}

std::optional<Clock::TimePoint> TaskRunner::nextDueTime() const {
    return queue_->nextDueTime();
}

void TaskRunner::shutDown() {
    queue_->shutDown();
}

} // namespace tw::engine
