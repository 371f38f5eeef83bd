/*
 * Implements Backend for tests. show only queues a job, and one worker thread, started by the
 * first successful initialize, takes jobs in order. It records each toast unless told to refuse,
 * then calls the completion with the mutex released. All state sits behind one mutex and one
 * condition variable, which wakes the worker on new jobs, unpausing and stopping, and wakes
 * waitForCompletions after each completion. The extern "C" functions at the end forward the
 * toast_standin_ ABI to the single instance.
 */
#include "backend.h"
#include "toast_standin.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tw::toast_service {
namespace {

// The view points into `text`, so it is valid only while that string lives unchanged.
ToastServiceText view(const std::string& text) {
    return {text.data(), text.size()};
}

// Plays the real library's thread: toasts wait in a queue and are completed one after the other.
class StandinBackend final : public Backend {
public:
    Outcome initialize(const Identity& identity) override {
        std::unique_lock lock(mutex_);
        // The failure setting is checked before the no answer. Neither path records the identity
        // or starts the worker.
        if (failInitialize_)
            return {TOAST_SERVICE_INTERNAL_ERROR, "The stand-in was told to fail its initialisation"};
        if (!answerYes_)
            return {TOAST_SERVICE_DECLINED, "The stand-in was told to answer no"};
        identities_.push_back(identity);
        // A later initialize while the worker runs keeps that worker and only adds the identity.
        if (!worker_.joinable()) {
            stopping_ = false;
            worker_ = std::thread([this] { run(); });
        }
        initialized_ = true;
        return Outcome::ok();
    }

    bool initialized() const override {
        std::lock_guard lock(mutex_);
        return initialized_;
    }

    void show(Toast toast, Completion done) override {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(toast), std::move(done)});
        changed_.notify_all();
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        if (!worker_.joinable())
            return;
        stopping_ = true;
        changed_.notify_all();
        // The lock is dropped before join because the worker must take the mutex to wake and
        // finish; joining while holding it would deadlock.
        lock.unlock();
        worker_.join();
        lock.lock();
        initialized_ = false;
        // Pausing is cleared so that a later start is not held back.
        paused_ = false;
    }

    void reset() {
        // Stops the worker first, so no completion runs while the records are cleared.
        shutdown();
        std::lock_guard lock(mutex_);
        records_.clear();
        identities_.clear();
        answerYes_ = true;
        failInitialize_ = false;
        refuse_ = false;
        completions_ = 0;
    }

    void setAnswer(bool yes) {
        locked([&] { answerYes_ = yes; });
    }
    void setFailInitialize(bool fail) {
        locked([&] { failInitialize_ = fail; });
    }
    void setRefuse(bool refuse) {
        locked([&] { refuse_ = refuse; });
    }
    void setPaused(bool paused) {
        locked([&] { paused_ = paused; });
        // The worker, if it waits on paused_, rechecks its condition once woken.
        changed_.notify_all();
    }

    bool waitForCompletions(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate answers the predicate's value, so false means the count was
        // not reached before the timeout.
        return changed_.wait_for(lock, timeout, [&] { return completions_ >= count; });
    }

    size_t count() {
        std::lock_guard lock(mutex_);
        return records_.size();
    }

    bool at(size_t index, ToastStandinRecord& out) {
        std::lock_guard lock(mutex_);
        if (index >= records_.size())
            return false;
        const auto& toast = records_[index];
        // The views point into records_, a deque that only grows at its end until reset. Its
        // strings therefore stay where they are until toast_standin_reset.
        out = {toast.id, view(toast.title), toast.body.has_value(),
               toast.body ? view(*toast.body) : ToastServiceText{}};
        return true;
    }

    bool identity(ToastServiceIdentity& out) {
        std::lock_guard lock(mutex_);
        if (identities_.empty())
            return false;
        const auto& identity = identities_.back();
        // struct_size is filled so the result has the form a caller of toast_service_initialize
        // would pass.
        out = {sizeof(ToastServiceIdentity), view(identity.displayName), view(identity.appUserModelId),
               view(identity.activatorGuid), identity.iconPath ? identity.iconPath->c_str() : nullptr};
        return true;
    }

private:
    struct Job {
        Toast toast;
        Completion done;
    };

    template <typename F>
    void locked(F&& f) {
        std::lock_guard lock(mutex_);
        f();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Stopping is honoured even while paused; otherwise the worker sleeps until a job is
            // queued and not paused.
            changed_.wait(lock, [&] { return (!queue_.empty() && !paused_) || stopping_; });
            if (stopping_) {
                // Like the real library: what was not handed over by now fails.
                auto left = std::move(queue_);
                queue_.clear();
                lock.unlock();
                for (auto& job : left)
                    job.done(
                        {TOAST_SERVICE_REFUSED, "The toast service shut down before the toast was shown"});
                return;
            }
            auto job = std::move(queue_.front());
            queue_.pop_front();
            Outcome outcome;
            if (refuse_)
                outcome = {TOAST_SERVICE_REFUSED, "The stand-in was told to refuse toasts"};
            else
                records_.push_back(job.toast);
            lock.unlock();
            job.done(std::move(outcome));
            lock.lock();
            // Counted only after the callback returns, so when waitForCompletions sees the count,
            // those callbacks have finished.
            ++completions_;
            changed_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::deque<Toast> records_; // a deque: handed-out texts stay where they are
    std::deque<Identity> identities_;
    std::thread worker_;
    bool initialized_ = false;
    bool stopping_ = false;
    bool paused_ = false;
    bool answerYes_ = true;
    bool failInitialize_ = false;
    bool refuse_ = false;
    size_t completions_ = 0;
};

StandinBackend& standin() {
    // Never destroyed: the worker may still run while the process ends.
    static auto* instance = new StandinBackend;
    return *instance;
}

} // namespace

Backend& backend() {
    return standin();
}

} // namespace tw::toast_service

using tw::toast_service::standin;

extern "C" {

TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_reset(void) {
    standin().reset();
}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_initialize_answer(int yes) {
    standin().setAnswer(yes != 0);
}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_initialize_failure(int fail) {
    standin().setFailInitialize(fail != 0);
}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_refuse_shows(int refuse) {
    standin().setRefuse(refuse != 0);
}
TOAST_SERVICE_API void TOAST_SERVICE_CALL toast_standin_set_paused(int paused) {
    standin().setPaused(paused != 0);
}
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_wait_for_completions(size_t count,
                                                                            uint32_t timeout_ms) {
    return standin().waitForCompletions(count, std::chrono::milliseconds(timeout_ms));
}
TOAST_SERVICE_API size_t TOAST_SERVICE_CALL toast_standin_toast_count(void) {
    return standin().count();
}
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_toast_at(size_t index, ToastStandinRecord* record) {
    return record && standin().at(index, *record);
}
TOAST_SERVICE_API int TOAST_SERVICE_CALL toast_standin_identity(ToastServiceIdentity* identity) {
    return identity && standin().identity(*identity);
}

} // extern "C"
