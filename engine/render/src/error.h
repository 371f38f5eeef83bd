#pragma once

// The calling thread's last error text, behind tw_render_last_error.

#include <exception>
#include <new>
#include <string>

#include "tw_render.h"

namespace tw::render {

// Records why a call failed and returns its status, so a call site reads `return fail(...)`.
tw_render_status fail(tw_render_status status, std::string message);
void clearError();
const char* lastError();

// Runs the body of a C API call: clears the thread's error first, and turns any exception into a
// status, since none may cross the boundary.
template <typename F>
tw_render_status guarded(F&& f) {
    try {
        clearError();
        return f();
    } catch (const std::bad_alloc&) {
        return fail(TW_RENDER_ERR_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return fail(TW_RENDER_ERR_INVALID_ARGUMENT, e.what());
    }
}

} // namespace tw::render
