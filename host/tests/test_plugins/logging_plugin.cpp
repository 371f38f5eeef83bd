// A plug-in library of the program tests' bundle, built once for each of the program's three plug-in
// libraries under its file name and with its one export, TW_TEST_PLUGIN_FUNCTION. Registering appends
// a line to the file that TW_HOST_TEST_PLUGIN_LOG names: the function, and whether a top-level
// window had adopted the engine's view by then.
#include "ui_engine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define TW_TEST_PLUGIN_NAME_TEXT(name) #name
#define TW_TEST_PLUGIN_NAME(name) TW_TEST_PLUGIN_NAME_TEXT(name)

extern "C" __declspec(dllexport) void TW_TEST_PLUGIN_FUNCTION(TwPluginRegistrar* registrar) {
    const char* path = std::getenv("TW_HOST_TEST_PLUGIN_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const HWND top_level = TwWin32RegistrarGetTopLevelWindow(registrar);
    const std::string line = std::string(TW_TEST_PLUGIN_NAME(TW_TEST_PLUGIN_FUNCTION)) +
                             " adopted=" + (top_level != nullptr ? "1" : "0") + "\n";
    if (FILE* file = std::fopen(path, "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}
