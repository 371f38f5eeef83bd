/*
 * Keeps one process-wide handler for uncaught errors and falls back to a line on standard error
 * when it is empty; describeError gives both paths the same text by rethrowing the exception_ptr.
 */
#include "tw/async/uncaught_error.h"

#include <cstdio>
#include <utility>

namespace tw {

namespace {

UncaughtErrorHandler& currentHandler() {
    static UncaughtErrorHandler handler;
    return handler;
}

} // namespace

std::string describeError(const std::exception_ptr& error) {
    // A null pointer gives "no error" instead of being rethrown.
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void reportUncaughtError(std::exception_ptr error) {
    if (const UncaughtErrorHandler& handler = currentHandler()) {
        handler(std::move(error));
        return;
    }
    std::string line = "Uncaught error: " + describeError(error) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    return std::exchange(currentHandler(), std::move(handler));
}

} // namespace tw
