#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files only the user can read: the client's state folder, its signed-in user and its cache.
// On Windows the folder lies in the user's own profile, whose access list already admits only the
// user; elsewhere folders are made 0700 and files 0600.
namespace tw::backend::native::files {

// Creates the folder and its parents; natively the folder itself is made 0700, also when it
// existed. Raises std::filesystem::filesystem_error when that fails.
void ensurePrivateDirectory(const std::filesystem::path& folder);

// Replaces the file's content atomically (a new file beside it, then a rename), so that a crash
// leaves the old content or the new, never a mix. Natively the file is 0600 from its creation.
// Raises std::filesystem::filesystem_error when it cannot be written.
void writePrivateFile(const std::filesystem::path& file, std::string_view content);

// The whole file, or nothing when it does not exist. Raises std::filesystem::filesystem_error
// when it exists but cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// Removes the file if it exists; failures are ignored (the caller has nothing better to do).
void removeFile(const std::filesystem::path& file) noexcept;

} // namespace tw::backend::native::files
