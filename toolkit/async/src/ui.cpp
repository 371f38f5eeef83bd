#include "tw/async/ui.h"

#include "tw/async/uncaught_error.h"

#include <atomic>
#include <stdexcept>

namespace tw {

namespace {

std::atomic<const TwEngineApi*> boundApi{nullptr};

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
    if (status == TW_STATUS_OK)
        boundApi.store(api);
    return status;
}

void unbind() {
    boundApi.store(nullptr);
}

const TwEngineApi* api() {
    return boundApi.load();
}

std::chrono::microseconds now() {
    const TwEngineApi* table = boundApi.load();
    int64_t us = 0;
    if (!table || table->now(table->engine, &us) != TW_STATUS_OK)
        throw std::logic_error("tw::ui::now: the toolkit is not bound to an engine");
    return std::chrono::microseconds(us);
}

} // namespace ui

bool postToUiThreadAfter(std::chrono::microseconds delay, UniqueFunction<void()> task) {
    const TwEngineApi* table = boundApi.load();
    if (!table || !task)
        return false;
    auto* owned = new UniqueFunction<void()>(std::move(task));
    // The engine releases the task whether or not it runs, also when it refuses it.
    return table->post_task(table->engine, TwTask{&runTask, &releaseTask, owned}, delay.count()) ==
           TW_STATUS_OK;
}

bool postToUiThread(UniqueFunction<void()> task) {
    return postToUiThreadAfter(std::chrono::microseconds(0), std::move(task));
}

} // namespace tw
