#include "serial_worker.h"

namespace tw::preferences {

SerialWorker& SerialWorker::shared() {
    static auto* worker = new SerialWorker;
    return *worker;
}

void SerialWorker::post(UniqueFunction<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!started_) {
        started_ = true;
        std::thread([this] { loop(); }).detach();
    }
    wake_.notify_one();
}

void SerialWorker::loop() {
    for (;;) {
        UniqueFunction<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace tw::preferences
