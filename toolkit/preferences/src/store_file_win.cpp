/*
 * Carries out the same file operations with the Win32 API. read opens the file sharing read and
 * delete access, then drains the handle. replaceAtomically creates a temporary beside the target
 * with CREATE_NEW, named from the process id and a counter, writes it in chunks, flushes and
 * closes it, then moves it over the target with write-through. moveAside moves the file to the
 * first free ".corrupt-n" name. Handle closes handles on every exit, and fail turns a system error
 * code into a KeyValueStoreError.
 */
#include "store_file.h"
#include "tw/key_value_store.h"
#include "tw/system_error_text.h"

#include <atomic>
#include <windows.h>

namespace tw::store_file {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, std::string_view step, DWORD error) {
    throw KeyValueStoreError("Cannot save " + displayPath(file) + ": " + std::string(step) + ": " +
                             systemErrorText(error));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Marks the handle invalid before returning, so the destructor and discard never close it a
    // second time.
    bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

} // namespace

std::optional<std::string> read(const std::filesystem::path& file) {
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        DWORD error = GetLastError();
        // A missing file and a missing folder both mean no content.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw KeyValueStoreError("Cannot read " + displayPath(file) + ": " + systemErrorText(error));
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(handle.get(), buffer, sizeof buffer, &n, nullptr))
            throw KeyValueStoreError("Cannot read " + displayPath(file) + ": " +
                                     systemErrorText(GetLastError()));
        if (n == 0)
            return content;
        content.append(buffer, n);
    }
}

void replaceAtomically(const std::filesystem::path& file, std::string_view content) {
    auto folder = file.parent_path();
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created)
        fail(file, "cannot create its folder", static_cast<DWORD>(created.value()));

    // A name of our own that no other writer uses: the process id and a counter, retried while taken.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary;
    HANDLE raw = INVALID_HANDLE_VALUE;
    // Tries up to 100 names. Only a name that already exists moves on to the next counter value;
    // any other failure ends the loop with raw still invalid and GetLastError holding its cause.
    for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (temporaryPrefix(file) + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(counter.fetch_add(1)));
        raw = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (raw == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    Handle handle(raw);
    if (!handle.valid())
        fail(file, "cannot create a temporary file", GetLastError());

    // Closes the handle first, because the temporary was opened with no sharing and DeleteFileW
    // cannot remove it while it is open; it then deletes the temporary and throws.
    auto discard = [&](std::string_view step, DWORD error) {
        if (handle.valid())
            handle.close();
        DeleteFileW(temporary.c_str());
        fail(file, step, error);
    };
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        // WriteFile takes a DWORD count, so the content goes in chunks of at most 1 MiB; 2.5 MiB
        // is written as 1, 1 and 0.5 MiB.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(handle.get(), data, chunk, &written, nullptr))
            discard("cannot write", GetLastError());
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(handle.get()))
        discard("cannot flush to disk", GetLastError());
    if (!handle.close())
        discard("cannot close the temporary file", GetLastError());
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        discard("cannot replace the file", GetLastError());
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& why) {
    for (int n = 1; n < 10000; ++n) {
        auto target = file;
        target += ".corrupt-" + std::to_string(n);
        // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
        if (MoveFileExW(file.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return target;
        DWORD error = GetLastError();
        // Only a taken name moves on to the next n. With .corrupt-1 present, the file goes to
        // .corrupt-2, and so on up to .corrupt-9999.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            why = systemErrorText(error);
            return std::nullopt;
        }
    }
    why = "too many moved-aside files";
    return std::nullopt;
}

} // namespace tw::store_file
