#include "tw/async/ui.h"

#include "tw/async/uncaught_error.h"

#include <mutex>
#include <stdexcept>

namespace tw {

namespace {

// What the toolkit keeps of the bound table. Worker threads never read the table itself: bind
// copies the "any thread" entries, whose engine handle stays valid after the engine ended (calls
// are then refused). So once unbind returns, nothing here reads the table again, and a worker that
// copied the entries just before still calls into memory that lives.
struct Binding {
    const TwEngineApi* table = nullptr;
    TwEngine* engine = nullptr;
    TwStatus (*postTask)(TwEngine*, TwTask, int64_t) = nullptr;
    TwStatus (*now)(TwEngine*, int64_t*) = nullptr;
};

// Never destroyed: detached workers may still post while the process's statics are torn down.
std::mutex& bindingMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
Binding binding;

Binding currentBinding() {
    std::lock_guard lock(bindingMutex());
    return binding;
}

void runTask(void* userData) {
    try {
        (*static_cast<UniqueFunction<void()>*>(userData))();
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

void releaseTask(void* userData) {
    delete static_cast<UniqueFunction<void()>*>(userData);
}

} // namespace

namespace ui {

TwStatus bind(const TwEngineApi* api) {
    TwStatus status = TW_ENGINE_API_CHECK(api);
    if (status == TW_STATUS_OK) {
        std::lock_guard lock(bindingMutex());
        binding = Binding{api, api->engine, api->post_task, api->now};
    }
    return status;
}

void unbind() {
    std::lock_guard lock(bindingMutex());
    binding = Binding{};
}

const TwEngineApi* api() {
    return currentBinding().table;
}

std::chrono::microseconds now() {
    const Binding bound = currentBinding();
    int64_t us = 0;
    if (!bound.engine || bound.now(bound.engine, &us) != TW_STATUS_OK)
        throw std::logic_error("tw::ui::now: the toolkit is not bound to an engine");
    return std::chrono::microseconds(us);
}

} // namespace ui

bool postToUiThreadAfter(std::chrono::microseconds delay, UniqueFunction<void()> task) {
    const Binding bound = currentBinding();
    if (!bound.engine || !task)
        return false;
    auto* owned = new UniqueFunction<void()>(std::move(task));
    // The engine releases the task whether or not it runs, also when it refuses it (it ended).
    return bound.postTask(bound.engine, TwTask{&runTask, &releaseTask, owned}, delay.count()) == TW_STATUS_OK;
}

bool postToUiThread(UniqueFunction<void()> task) {
    return postToUiThreadAfter(std::chrono::microseconds(0), std::move(task));
}

} // namespace tw
