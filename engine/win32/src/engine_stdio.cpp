#include "ui_engine.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iostream>

namespace {

// Whether the C runtime's stream writes to a handle at all. A GUI process starts with streams that
// have no descriptor (or one without a handle) until something reopens them.
bool HasDestination(FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) {
        return false;
    }
    const intptr_t handle = _get_osfhandle(fd);
    return handle != -1 && handle != -2;
}

// Connects a stream without destination to a copy of the process's standard handle `which`. The copy
// belongs to the descriptor, so closing the stream later never closes the handle that the process
// (or its console) still uses.
void ConnectToStandardHandle(DWORD which, FILE* stream) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // The stream needs a descriptor of its own before one can be replaced.
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "NUL", "w", stream) != 0 || reopened == nullptr || _fileno(stream) < 0) {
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
    _dup2(copy_fd, _fileno(stream));
    _close(copy_fd);
}

void FollowStandardHandle(DWORD which, FILE* stream) {
    // A stream that the host has just reopened (the C runtime is one msvcrt for the whole process)
    // already goes where the host wants; only one that goes nowhere is connected here.
    if (!HasDestination(stream)) {
        ConnectToStandardHandle(which, stream);
    }
    std::clearerr(stream);
}

} // namespace

void SyncEngineStdio(void) {
    FollowStandardHandle(STD_OUTPUT_HANDLE, stdout);
    FollowStandardHandle(STD_ERROR_HANDLE, stderr);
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
