// Child program of the standard-stream tests, a GUI-subsystem program like tidewinkdesk.exe.
// Usage: ui_engine_stdio_probe MODE FILE_A FILE_B
//   unconnected  started without standard handles, as from the desktop, its streams go nowhere; it points its
//   standard output and error handles at FILE_A
//                and FILE_B (as opening a console does), syncs, and writes a line to each stream
//                (exit code 4: the C runtime cannot reopen such a stream at all);
//   reopened     started with standard handles on the null device, it reopens standard output on FILE_A
//   itself (as the host reopens it on the console),
//                points the standard output handle at FILE_B, syncs, and writes a line.
// Both write through the C runtime that the program shares with the engine.
#include "ui_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>

namespace {

// The C runtime could not give a stream without descriptor one (Wine's msvcrt refuses to reopen
// such a stream; Windows' does not).
constexpr int kCannotReopen = 4;

HANDLE CreateOutputFile(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int Unconnected(const char* out_path, const char* err_path) {
    // Fails, and leaves the stream's error flag set, for the sync to clear.
    std::fputs("lost before the sync\n", stdout);
    std::fflush(stdout);
    HANDLE out = CreateOutputFile(out_path);
    HANDLE err = CreateOutputFile(err_path);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        return 3;
    }
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    SyncEngineStdio();
    if (_fileno(stdout) < 0 || _fileno(stderr) < 0) {
        return kCannotReopen;
    }
    std::fputs("standard output follows\n", stdout);
    std::fflush(stdout);
    std::fputs("standard error follows\n", stderr);
    std::fflush(stderr);
    return 0;
}

int Reopened(const char* reopened_path, const char* handle_path) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, reopened_path, "w", stdout) != 0 || reopened == nullptr) {
        return 3;
    }
    HANDLE other = CreateOutputFile(handle_path);
    if (other == INVALID_HANDLE_VALUE) {
        return 3;
    }
    SetStdHandle(STD_OUTPUT_HANDLE, other);
    SyncEngineStdio();
    std::fputs("stays where the host put it\n", stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 4) {
        return 2;
    }
    if (std::strcmp(__argv[1], "unconnected") == 0) {
        return Unconnected(__argv[2], __argv[3]);
    }
    if (std::strcmp(__argv[1], "reopened") == 0) {
        return Reopened(__argv[2], __argv[3]);
    }
    return 2;
}
