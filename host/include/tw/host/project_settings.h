// ProjectSettings: the engine start-up settings that the entry point builds and HostWindow copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::host {

// A plain value record. Its three paths are relative when the base path is, and the engine resolves
// them against the executable's folder.
struct ProjectSettings {
    // assets_path, icu_data_path and app_library_path lie in base_path; the rest starts empty or 0.
    explicit ProjectSettings(const std::wstring& base_path);

    // Replaces the arguments that the compiled app's entry point receives.
    void SetEntryPointArguments(std::vector<std::string> arguments);

    std::wstring assets_path;
    std::wstring icu_data_path;
    std::wstring app_library_path;
    // Empty: the engine starts the compiled app at its default entry, the app's main.
    std::string entry_point_name;
    // UTF-8 texts, in command-line order.
    std::vector<std::string> entry_point_arguments;
    // Their meaning is the engine's; the host passes them through unchanged.
    int32_t engine_setting_1 = 0;
    int32_t engine_setting_2 = 0;
};

} // namespace tw::host
