#pragma once

#include <filesystem>

namespace tw {

// The folder where the program keeps its per-user files: %APPDATA%\Tidewink on Windows (the roaming
// application-data folder), $XDG_CONFIG_HOME/tidewink elsewhere, ~/.config/tidewink when that
// variable is unset or not an absolute path. The folder itself may not exist yet.
// Throws std::runtime_error when the base folder cannot be determined.
std::filesystem::path appDataFolder();

} // namespace tw
