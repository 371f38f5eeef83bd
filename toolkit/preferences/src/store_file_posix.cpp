/*
 * Carries out the store's file operations with POSIX calls. read drains a descriptor in 16 KiB
 * chunks. replaceAtomically writes an mkostemp temporary beside the target, fsyncs it, closes it,
 * renames it over the target and then fsyncs the folder. moveAside hard-links the file under a
 * free ".corrupt-n" name and unlinks the old name. Descriptor closes descriptors on every exit,
 * and fail turns an errno into a KeyValueStoreError naming the file and the step.
 */
#include "store_file.h"
#include "tw/key_value_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::store_file {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, std::string_view step, int error) {
    throw KeyValueStoreError("Cannot save " + displayPath(file) + ": " + std::string(step) + ": " +
                             std::strerror(error));
}

// A descriptor that closes itself; close errors after a successful fsync do not lose data.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over without closing it, so close's own result can be checked and the
    // destructor does not close it a second time.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

std::optional<std::string> read(const std::filesystem::path& file) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Only a missing file means no content; any other open error throws.
        if (errno == ENOENT)
            return std::nullopt;
        throw KeyValueStoreError("Cannot read " + displayPath(file) + ": " + std::strerror(errno));
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw KeyValueStoreError("Cannot read " + displayPath(file) + ": " + std::strerror(errno));
        if (n == 0)
            return content;
        content.append(buffer, static_cast<size_t>(n));
    }
}

void replaceAtomically(const std::filesystem::path& file, std::string_view content) {
    auto folder = file.parent_path();
    std::error_code created;
    std::filesystem::create_directories(folder, created);
    if (created)
        fail(file, "cannot create its folder", created.value());

    std::string temporary = (folder / (temporaryPrefix(file) + "XXXXXX")).string();
    // mkostemp fills in the six X's in place and creates the file exclusively, so temporary then
    // holds the real name, which removeLeftovers recognises by its prefix.
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(file, "cannot create a temporary file", errno);

    // Unlinks the temporary before throwing, so a failure at any later step leaves no temporary
    // behind.
    auto discard = [&](std::string_view step, int error) {
        ::unlink(temporary.c_str());
        fail(file, step, error);
    };
    const char* data = content.data();
    size_t left = content.size();
    // write may take fewer bytes than asked, so the loop advances by each count until nothing is
    // left, and it retries on EINTR.
    while (left > 0) {
        auto n = ::write(fd.get(), data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            discard("cannot write", errno);
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        discard("cannot flush to disk", errno);
    if (::close(fd.release()) != 0)
        discard("cannot close the temporary file", errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        discard("cannot replace the file", errno);

    // The rename itself lives in the folder; without this a crash may bring the old name back. The
    // new content is in place either way, so a failure here is not one of the write.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::string& why) {
    // Tries .corrupt-1 up to .corrupt-9999. With .corrupt-1 taken, EEXIST moves on and the file
    // lands at .corrupt-2; any other error stops at once.
    for (int n = 1; n < 10000; ++n) {
        auto target = file;
        target += ".corrupt-" + std::to_string(n);
        // link(2) fails on an existing name, where rename(2) would replace it.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        if (errno != EEXIST) {
            why = std::strerror(errno);
            return std::nullopt;
        }
    }
    why = "too many moved-aside files";
    return std::nullopt;
}

} // namespace tw::store_file
