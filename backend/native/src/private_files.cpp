/*
 * Writes small files so that readers see either the old content or the new one, never part of it:
 * the content goes to a uniquely named temporary file beside the target, which then replaces the
 * target in one rename. Elsewhere than on Windows, the temporary is created with mode 0600 and
 * flushed to disk before the rename, and folders get mode 0700. On Windows, the file is written
 * through a stream and moved with write-through. Failures raise filesystem_error and remove the
 * temporary.
 */
#include "tw/backend/native/private_files.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tw::backend::native::files {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Process id plus a counter keep the names distinct: "user.json.tmp4242-0", then "-1", so two
// writes never share a temporary, whether in one process or in two.
fs::path temporaryBeside(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const long process = static_cast<long>(getpid());
#endif
    fs::path temporary = file;
    temporary += ".tmp" + std::to_string(process) + "-" + std::to_string(counter.fetch_add(1));
    return temporary;
}

} // namespace

void ensurePrivateDirectory(const fs::path& folder) {
    fs::create_directories(folder);
#ifndef _WIN32
    // chmod runs even when the folder already exists, so an existing folder with wider permissions
    // is narrowed too.
    if (chmod(folder.c_str(), 0700) != 0)
        fail("cannot make the folder private", folder, errno);
#endif
}

void writePrivateFile(const fs::path& file, std::string_view content) {
    const fs::path temporary = temporaryBeside(file);
#ifdef _WIN32
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            removeFile(temporary);
            fail("cannot write", temporary, EIO);
        }
    }
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        removeFile(temporary);
        fail("cannot replace", file, EACCES);
    }
#else
    // O_EXCL refuses a path that already exists rather than writing through it, and mode 0600
    // applies from the moment the file exists.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot create", temporary, errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        // A write may be interrupted or cover only part of the content; the loop resumes where it
        // stopped, and a return of zero counts as a failure so that the loop cannot spin forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            close(fd);
            removeFile(temporary);
            fail("cannot write", temporary, error);
        }
        written += static_cast<std::size_t>(n);
    }
    // fsync comes before the rename so that the target is never replaced by content that has not
    // reached the disk.
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int error = errno;
        removeFile(temporary);
        fail("cannot write", temporary, error);
    }
    if (rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        removeFile(temporary);
        fail("cannot replace", file, error);
    }
#endif
}

// If checking whether the file exists fails, the file counts as absent; an existing file is read
// whole and returned as raw bytes.
std::optional<std::string> readFile(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail("cannot open", file, EACCES);
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        fail("cannot read", file, EIO);
    return content.str();
}

void removeFile(const fs::path& file) noexcept {
    std::error_code ignored;
    fs::remove(file, ignored);
}

} // namespace tw::backend::native::files
