#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <windows.h>

namespace {

std::filesystem::path TestFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProbeFiles {
    std::filesystem::path a;
    std::filesystem::path b;
};

enum class StartWith { kNoHandles, kNullDevice };

// Runs the probe in mode, as a detached GUI process, and returns its exit code (or -1 when it could
// not be started or did not end in time).
long RunProbe(const std::wstring& mode, const ProbeFiles& files, StartWith handles) {
    std::filesystem::remove(files.a);
    std::filesystem::remove(files.b);
    std::wstring command = L"\"" + (TestFolder() / "ui_engine_stdio_probe.exe").wstring() + L"\" " + mode +
                           L" \"" + files.a.wstring() + L"\" \"" + files.b.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE null_device = INVALID_HANDLE_VALUE;
    if (handles == StartWith::kNullDevice) {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
    }
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, handles == StartWith::kNullDevice,
                       DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
    if (null_device != INVALID_HANDLE_VALUE) {
        CloseHandle(null_device);
    }
    if (!started) {
        return -1;
    }
    CloseHandle(process.hThread);
    DWORD exit_code = 0;
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exit_code);
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    return ended ? static_cast<long>(exit_code) : -1;
}

ProbeFiles FilesFor(const std::string& name) {
    return {TestFolder() / (name + "_a.txt"), TestFolder() / (name + "_b.txt")};
}

} // namespace

// The streams of a GUI process go nowhere; once the process has standard handles (a console opened,
// say), only SyncEngineStdio connects the streams to them, and it clears the failure of a write
// that came before.
TEST(SyncEngineStdio, ConnectsStreamsWithoutDestinationToTheStandardHandles) {
    const ProbeFiles files = FilesFor("unconnected");
    const long result = RunProbe(L"unconnected", files, StartWith::kNoHandles);
    if (result == 4) {
        GTEST_SKIP() << "this C runtime cannot reopen a stream that has no descriptor (Wine's msvcrt)";
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadWhole(files.a), "standard output follows\r\n");
    EXPECT_EQ(ReadWhole(files.b), "standard error follows\r\n");
}

// A stream that the host has just reopened stays where the host put it, even when the standard
// handle names another place.
TEST(SyncEngineStdio, KeepsAStreamThatTheHostReopened) {
    const ProbeFiles files = FilesFor("reopened");
    ASSERT_EQ(RunProbe(L"reopened", files, StartWith::kNullDevice), 0);
    EXPECT_EQ(ReadWhole(files.a), "stays where the host put it\r\n");
    EXPECT_EQ(ReadWhole(files.b), "");
}
