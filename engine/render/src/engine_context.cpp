/*
 * Builds the single process-wide EngineContext and points its fonts at the data/app_assets/fonts
 * folder beside the running executable, with the system font folder left to the platform's
 * default.
 */
#include "engine_context.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tw::render {

namespace {

// Returns the executable's folder with no trailing separator, or an empty string when its path
// cannot be found.
std::string programDir() {
#ifdef _WIN32
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    // A count equal to the buffer size means the path was cut short, so it is treated as unknown.
    if (n == 0 || n >= std::size(buffer))
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
    std::string path(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), path.data(), size, nullptr, nullptr);
#else
    char buffer[4096];
    // readlink does not add a terminator, so the returned length bounds the string.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, size_t(n));
#endif
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

EngineContext::EngineContext() {
    std::string dir = programDir();
    // With no program folder the asset folder is left empty, and bundled fonts are not tried.
    fonts.configure(dir.empty() ? std::string() : dir + "/data/app_assets/fonts", std::nullopt);
}

EngineContext& EngineContext::instance() {
    // A function-local static is initialised once, even when several threads call this first.
    static EngineContext* context = new EngineContext(); // never destroyed: no order-of-exit hazards
    return *context;
}

} // namespace tw::render
