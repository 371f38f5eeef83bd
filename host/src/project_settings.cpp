/*
 * Builds the engine's file paths under one base folder, so "data" gives data\app_assets,
 * data\icudtl.dat and data\app.so, and keeps the launch arguments.
 */
#include "tw/host/project_settings.h"

#include <utility>

namespace tw::host {

ProjectSettings::ProjectSettings(const std::wstring& base_path)
    : assets_path(base_path + L"\\" + L"app_assets"), icu_data_path(base_path + L"\\icudtl.dat"),
      app_library_path(base_path + L"\\app.so") {}

void ProjectSettings::SetEntryPointArguments(std::vector<std::string> arguments) {
    entry_point_arguments = std::move(arguments);
}

} // namespace tw::host
