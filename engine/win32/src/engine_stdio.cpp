#include "ui_engine.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace {

// Points the C runtime's descriptor behind `stream` at a copy of the process's standard handle
// `which`. The copy belongs to the descriptor, so closing the stream later never closes the
// handle that the process (or a console) still uses.
void FollowStandardHandle(DWORD which, FILE* stream, int standard_fd) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return;
    }
    const int copy_fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_TEXT);
    if (copy_fd < 0) {
        CloseHandle(copy);
        return;
    }
    // A GUI process may start with a stream that has no descriptor at all; then the standard
    // descriptor number is the one the stream will use once it is reopened.
    const int stream_fd = _fileno(stream);
    const int target_fd = stream_fd >= 0 ? stream_fd : standard_fd;
    std::fflush(stream);
    if (_dup2(copy_fd, target_fd) == 0) {
        std::clearerr(stream);
    }
    _close(copy_fd);
}

} // namespace

void SyncEngineStdio(void) {
    FollowStandardHandle(STD_OUTPUT_HANDLE, stdout, 1);
    FollowStandardHandle(STD_ERROR_HANDLE, stderr, 2);
    // The engine carries its own C++ runtime. Its stream objects keep writing through the C streams,
    // and a write that failed before there was anywhere to write to must not leave them failed.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::wcout.clear();
    std::wcerr.clear();
    std::wclog.clear();
}
