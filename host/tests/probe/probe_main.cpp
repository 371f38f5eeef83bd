// Child program of the host shell's launch tests, a GUI-subsystem program like tidewinkdesk.exe.
// The environment variable TW_HOST_PROBE picks what it does, so that its command line stays
// entirely the test's:
//   arguments      writes CollectLaunchArguments to standard output: the count on the first line,
//                  then each argument's UTF-8 bytes in hex, one line each;
//   debug-console  runs OpenDebugConsole, writes a line to standard output and one to standard
//                  error, reads the console's screen back, and answers through its exit code.
#include "tw/host/utils.h"

#include <cstdio>
#include <optional>
#include <string>
#include <windows.h>

namespace {

enum DebugConsoleResult : int {
    kBothOnConsole = 0,
    kNoConsole = 10,
    kOutputMissing = 11,
    kErrorMissing = 12,
};

void WriteStandardOutput(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

int ReportArguments() {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::vector<std::string> arguments = tw::host::CollectLaunchArguments();
    std::string report = std::to_string(arguments.size()) + "\n";
    for (const std::string& argument : arguments) {
        for (const unsigned char byte : argument) {
            report += kHex[byte >> 4];
            report += kHex[byte & 0xf];
        }
        report += '\n';
    }
    WriteStandardOutput(report);
    return 0;
}

// What the console's screen shows up to the cursor's line; nothing when there is no console.
std::optional<std::wstring> ConsoleScreen() {
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::wstring> text;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen, &info)) {
        text.emplace(static_cast<size_t>(info.dwSize.X) * static_cast<size_t>(info.dwCursorPosition.Y + 1),
                     L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text->data(), static_cast<DWORD>(text->size()), COORD{0, 0},
                                    &read);
        text->resize(read);
    }
    CloseHandle(screen);
    return text;
}

int CheckDebugConsole() {
    tw::host::OpenDebugConsole();
    std::fputs("probe output line\n", stdout);
    std::fflush(stdout);
    std::fputs("probe error line\n", stderr);
    std::fflush(stderr);
    const std::optional<std::wstring> screen = ConsoleScreen();
    if (!screen) {
        return kNoConsole;
    }
    if (screen->find(L"probe output line") == std::wstring::npos) {
        return kOutputMissing;
    }
    if (screen->find(L"probe error line") == std::wstring::npos) {
        return kErrorMissing;
    }
    return kBothOnConsole;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t mode[32] = {};
    GetEnvironmentVariableW(L"TW_HOST_PROBE", mode, 32);
    const std::wstring chosen = mode;
    if (chosen == L"arguments") {
        return ReportArguments();
    }
    if (chosen == L"debug-console") {
        return CheckDebugConsole();
    }
    return 2;
}
