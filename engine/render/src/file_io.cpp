/*
 * Whole-file reads and writes through a FILE handle that closes itself. On Windows, UTF-8 paths
 * are widened and opened with _wfopen. Reads grow a byte vector in 64 KiB chunks. Writes fail if
 * either fwrite or fclose fails. A file counts as existing when it can be opened for reading.
 * Small helpers join paths and find the Windows Fonts folder.
 */
#include "file_io.h"

#include <cstdio>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tw::render {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

#ifdef _WIN32
// MB_ERR_INVALID_CHARS makes malformed UTF-8 convert to nothing, and the empty result makes open
// fail.
std::wstring widen(const std::string& s) {
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), w.data(), n);
    return w;
}
#endif

// An empty or unconvertible path gives null rather than an attempt to open it.
UniqueFile open(const std::string& path, bool write) {
    if (path.empty())
        return nullptr;
#ifdef _WIN32
    std::wstring w = widen(path);
    if (w.empty())
        return nullptr;
    return UniqueFile(_wfopen(w.c_str(), write ? L"wb" : L"rb"));
#else
    return UniqueFile(std::fopen(path.c_str(), write ? "wb" : "rb"));
#endif
}

} // namespace

std::optional<std::vector<uint8_t>> readFile(const std::string& utf8Path) {
    UniqueFile f = open(utf8Path, false);
    if (!f)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    // Reads until fread returns 0, then ferror tells a read error apart from a normal end of file.
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(f.get()))
        return std::nullopt;
    return bytes;
}

bool writeFile(const std::string& utf8Path, const std::vector<uint8_t>& bytes) {
    UniqueFile f = open(utf8Path, true);
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    // release() hands the handle over so the deleter does not close it a second time; checking
    // fclose catches buffered data that fails to flush.
    return std::fclose(f.release()) == 0 && ok;
}

// A file that exists but cannot be opened for reading reports false.
bool fileExists(const std::string& utf8Path) { return open(utf8Path, false) != nullptr; }

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    char last = dir.back();
    // No separator is doubled: "C:\\Fonts\\" and "a.ttf" give "C:\\Fonts\\a.ttf", while "/x" and
    // "a" give "/x/a".
    return (last == '/' || last == '\\') ? dir + name : dir + "/" + name;
}

std::string platformFontDir() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    // A count of MAX_PATH or more means the buffer was too small.
    if (n == 0 || n >= MAX_PATH)
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
    std::string dir(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), dir.data(), size, nullptr, nullptr);
    return dir + "\\Fonts";
#else
    // Elsewhere there is no system folder, so only bundled fonts are found.
    return {};
#endif
}

} // namespace tw::render
