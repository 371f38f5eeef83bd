/*
 * Compares the file's first line, less one trailing carriage return, with kTextDataHeader; a file
 * that cannot be opened gives false.
 */
#include "text_data.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tw::win32 {

bool IsEngineTextData(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return false;
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line == kTextDataHeader;
}

} // namespace tw::win32
