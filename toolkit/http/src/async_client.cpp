#include "tw/http/async_client.h"

#include "async_workers.h"
#include "tw/async/completer.h"
#include "tw/async/ui.h"
#include "tw/http/client.h"

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace tw::http {

namespace {

std::atomic<std::size_t> runningWorkers{0};
thread_local bool onWorker = false;

// One request on its way through a worker and back. The worker reads `request` and writes the
// outcome; `completer` is UI-thread state and is used only once the job is back there.
struct Job {
    explicit Job(Request r) : request(std::move(r)) {}

    Request request;
    Completer<Response> completer;
    std::optional<Response> response;
    std::exception_ptr error;
};

// Owns a job from the worker's post until the UI thread runs it. The engine destroys a task it
// refuses (it has ended) inside the worker's post, on the worker: the job's Completer must not be
// touched there, so the job is abandoned instead; nothing on the UI thread runs any more anyway.
// A task dropped unrun as the engine ends is destroyed on the UI thread: the Completer then fails
// its Future with BrokenPromise, as any Completer does.
class HandBack {
public:
    explicit HandBack(Job* job) : job_(job) {}
    HandBack(HandBack&& other) noexcept : job_(std::exchange(other.job_, nullptr)) {}
    HandBack(const HandBack&) = delete;
    HandBack& operator=(const HandBack&) = delete;
    ~HandBack() {
        if (job_ && !onWorker)
            delete job_;
    }

    void operator()() {
        std::unique_ptr<Job> job(std::exchange(job_, nullptr));
        if (job->error)
            job->completer.completeError(job->error);
        else
            job->completer.complete(std::move(*job->response));
    }

private:
    Job* job_;
};

void work(Job* job) {
    onWorker = true;
    try {
        job->response = send(job->request);
    } catch (...) {
        job->error = std::current_exception();
    }
    try {
        postToUiThread(HandBack(job));
    } catch (...) {
        // Only out of memory: the job is abandoned like a refused one.
    }
    runningWorkers.fetch_sub(1);
}

} // namespace

Future<Response> sendAsync(Request request) {
    auto job = std::make_unique<Job>(std::move(request));
    Future<Response> future = job->completer.future();
    runningWorkers.fetch_add(1);
    try {
        std::thread(work, job.get()).detach();
        job.release(); // the worker owns it now, and hands it back through the task queue
    } catch (...) {
        runningWorkers.fetch_sub(1);
        job->completer.completeError(std::current_exception());
    }
    return future;
}

namespace detail {

std::size_t runningAsyncWorkers() {
    return runningWorkers.load();
}

} // namespace detail

} // namespace tw::http
