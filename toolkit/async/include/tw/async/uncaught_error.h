#pragma once

#include <exception>
#include <functional>
#include <string>

namespace tw {

// The report of uncaught errors: where a failure goes that nobody waits for, such as a dropped
// future that fails, a stream error without an error handler or an exception out of a task.
//
// By default it writes one line to standard error: "Uncaught error: " followed by the error's text.
// UI thread (the report itself is not synchronised).
void reportUncaughtError(std::exception_ptr error);

// The text of an error as the report writes it: what() of a std::exception, else "unknown error".
std::string describeError(const std::exception_ptr& error);

// Replaces where reports go (tests capture them); an empty handler restores the default. Returns
// the previous handler.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

} // namespace tw
