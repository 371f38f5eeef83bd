/*
 * Keeps a failure message for each thread, so errors on different threads never overwrite each
 * other.
 */
#include "error.h"

namespace tw::render {

namespace {
thread_local std::string t_lastError;
}

tw_render_status fail(tw_render_status status, std::string message) {
    t_lastError = std::move(message);
    return status;
}

void clearError() { t_lastError.clear(); }

// The pointer stays valid until this thread fails or clears again.
const char* lastError() { return t_lastError.c_str(); }

} // namespace tw::render

extern "C" TW_RENDER_API const char* tw_render_last_error(void) { return tw::render::lastError(); }
