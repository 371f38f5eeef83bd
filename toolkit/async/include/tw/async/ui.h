#pragma once

#include "tw/async/unique_function.h"
#include "tw_engine_api.h"

#include <chrono>

// The toolkit's one link to the engine: the app face's table, handed to the app's entry function.
// No C++ type crosses into the engine; everything below calls the table's C functions.
namespace tw::ui {

// Keeps `api` for the toolkit. Call it first in the app's entry, before any other toolkit call and
// before starting worker threads. Returns TW_STATUS_VERSION_MISMATCH for a table this toolkit was
// not built for (it is then not kept).
[[nodiscard]] TwStatus bind(const TwEngineApi* api);
// Forgets the table (tests that end their engine; the headless engine does it as it ends). Any
// thread. Once it returns no toolkit call reads the table; a post that copied the engine handle
// just before still reaches that engine, or is refused if it ended.
void unbind();
// The bound table, or null. Valid until its engine ends; UI thread.
const TwEngineApi* api();

// The engine's monotonic clock. Any thread. Throws std::logic_error when not bound.
std::chrono::microseconds now();

} // namespace tw::ui

namespace tw {

// Runs `task` on the UI thread as a new task, after the tasks already queued. Safe from any thread:
// this is how worker threads hand results back. An exception out of `task` goes to the report of
// uncaught errors. False when the engine refused the task (unbound, or the engine ended, also when
// it ended just now); the task is then destroyed unrun, on the calling thread.
bool postToUiThread(UniqueFunction<void()> task);

// The same, after `delay` of the engine's clock.
bool postToUiThreadAfter(std::chrono::microseconds delay, UniqueFunction<void()> task);

} // namespace tw
