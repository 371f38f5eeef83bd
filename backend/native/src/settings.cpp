/*
 * Reads the client's settings from the environment. The two emulator hosts are taken as they are,
 * with empty meaning unset. The state directory comes from TIDEWINK_BACKEND_DIR when that is set.
 * Otherwise it lies under the roaming application data folder on Windows or the XDG data directory
 * elsewhere, with the temporary directory as the last resort.
 */
#include "tw/backend/native/settings.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>
#endif

namespace tw::backend::native {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::filesystem::path defaultStateDirectory() {
#ifdef _WIN32
    PWSTR roaming = nullptr;
    std::filesystem::path base;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)))
        base = roaming;
    // CoTaskMemFree accepts null, so the folder string is freed whether or not the lookup
    // succeeded.
    CoTaskMemFree(roaming);
    if (base.empty())
        base = std::filesystem::temp_directory_path();
    return base / L"Tidewink" / L"backend";
#else
    std::filesystem::path base;
    // XDG_DATA_HOME counts only when it is an absolute path. Otherwise HOME is used, giving for
    // example /home/user/.local/share/tidewink/backend.
    if (const std::string xdg = environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        base = xdg;
    else if (const std::string home = environment("HOME"); !home.empty())
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::temp_directory_path();
    return base / "tidewink" / "backend";
#endif
}

} // namespace

ClientSettings ClientSettings::fromEnvironment() {
    ClientSettings settings;
    settings.authEmulatorHost = environment("FIREBASE_AUTH_EMULATOR_HOST");
    settings.firestoreEmulatorHost = environment("FIRESTORE_EMULATOR_HOST");
    const std::string override = environment("TIDEWINK_BACKEND_DIR");
    settings.stateDirectory = override.empty() ? defaultStateDirectory() : std::filesystem::path(override);
    return settings;
}

} // namespace tw::backend::native
