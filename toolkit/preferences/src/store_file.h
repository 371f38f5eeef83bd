#pragma once

// The file operations the store is built on, one implementation per platform.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw::store_file {

// The path as UTF-8, for messages.
std::string displayPath(const std::filesystem::path& path);

// The whole content of `file`, or none when it does not exist. Throws KeyValueStoreError when it
// exists but cannot be read.
std::optional<std::string> read(const std::filesystem::path& file);

// Replaces `file` with `content` so that a crash at any moment leaves the old or the new content:
// writes a temporary file beside it, flushes it to disk and renames it over `file`. Creates the
// folder when it is missing. Throws KeyValueStoreError naming `file` and the cause; the old file is
// then untouched and no temporary file is left behind.
void replaceAtomically(const std::filesystem::path& file, std::string_view content);

// Moves `file` to "<name>.corrupt-<n>" beside it, with the smallest n whose name is free, and never
// over an existing file. Returns the new path, or none with `why` set when it could not be moved.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& why);

// Removes temporary files that an interrupted replaceAtomically of `file` left behind.
void removeLeftovers(const std::filesystem::path& file);

// The prefix of replaceAtomically's temporary files, beside `file`.
std::string temporaryPrefix(const std::filesystem::path& file);

} // namespace tw::store_file
