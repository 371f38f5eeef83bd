#include "tw/app_data_folder.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
// windows.h must come first.
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace tw {

#ifdef _WIN32

std::filesystem::path appDataFolder() {
    PWSTR roaming = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
    if (FAILED(result)) {
        CoTaskMemFree(roaming);
        throw std::runtime_error("The application data folder is not available (error " +
                                 std::to_string(static_cast<unsigned long>(result)) + ")");
    }
    std::filesystem::path folder(roaming);
    CoTaskMemFree(roaming);
    return folder / L"Tidewink";
}

#else

std::filesystem::path appDataFolder() {
    // XDG base-directory rules: a relative value is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "tidewink";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        throw std::runtime_error("The home folder is not known: neither XDG_CONFIG_HOME nor HOME is set");
    return std::filesystem::path(home) / ".config" / "tidewink";
}

#endif

} // namespace tw
