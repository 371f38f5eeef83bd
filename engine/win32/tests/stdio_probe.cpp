// Child program of the standard-stream test. Usage: ui_engine_stdio_probe OUT_FILE ERR_FILE
// It points its standard output and error handles at the two files, as opening a console does,
// lets the engine follow them, and then writes through the C runtime that it shares with the engine.
#include "ui_engine.h"

#include <cstdio>

namespace {

HANDLE CreateOutputFile(const char* path) {
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    HANDLE out = CreateOutputFile(argv[1]);
    HANDLE err = CreateOutputFile(argv[2]);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        return 3;
    }
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    SyncEngineStdio();
    std::fputs("standard output follows\n", stdout);
    std::fflush(stdout);
    std::fputs("standard error follows\n", stderr);
    std::fflush(stderr);
    return 0;
}
