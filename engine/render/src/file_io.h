#pragma once

// Whole-file reads and writes by UTF-8 path (wide paths on Windows, so any user folder works).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::render {

std::optional<std::vector<uint8_t>> readFile(const std::string& utf8Path);
bool writeFile(const std::string& utf8Path, const std::vector<uint8_t>& bytes);
bool fileExists(const std::string& utf8Path);
std::string joinPath(const std::string& dir, const std::string& name);
// The system's font folder: Windows' Fonts folder; empty where there is none.
std::string platformFontDir();

} // namespace tw::render
