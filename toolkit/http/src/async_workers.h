#pragma once

#include <cstddef>

namespace tw::http::detail {

// How many sendAsync workers have not yet handed their result to the UI thread. Tests wait for it
// to reach zero so that no worker outlives the engine they bound.
std::size_t runningAsyncWorkers();

} // namespace tw::http::detail
