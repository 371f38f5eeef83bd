#include "tw/host/utils.h"

#include "tw/host/unique_handles.h"
#include "ui_engine.h"

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>
#include <shellapi.h>

namespace tw::host {

void OpenDebugConsole() {
    if (!AllocConsole()) {
        return;
    }
    // Wine's freopen_s can answer 0 without reopening anything; a null stream counts as a failure.
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0 || reopened == nullptr) {
        _dup2(_fileno(stdout), 1);
    }
    reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0 || reopened == nullptr) {
        // Standard error then goes wherever standard output goes.
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio(true);
    SyncEngineStdio();
}

std::vector<std::string> CollectLaunchArguments() {
    int count = 0;
    const unique_hlocal_ptr<LPWSTR> split{CommandLineToArgvW(GetCommandLineW(), &count)};
    if (!split) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(WideToUtf8(split.get()[i]));
    }
    return arguments;
}

std::string WideToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    // The size includes the terminator. WC_ERR_INVALID_CHARS makes invalid UTF-16 fail the
    // conversion instead of turning into U+FFFD.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string converted(static_cast<size_t>(size - 1), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)),
                            converted.data(), size - 1, nullptr, nullptr);
    if (written == 0) {
        return {};
    }
    return converted;
}

} // namespace tw::host
