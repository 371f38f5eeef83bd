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

} // namespace

// The child starts with its standard streams on the null device, then retargets its standard
// handles; only SyncEngineStdio can bring the C runtime's streams along.
TEST(SyncEngineStdio, StreamsFollowTheReopenedStandardHandles) {
    const auto folder = TestFolder();
    const auto out_path = folder / "stdio_probe_out.txt";
    const auto err_path = folder / "stdio_probe_err.txt";
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(null_device, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = null_device;
    startup.hStdError = null_device;
    std::wstring command = L"\"" + (folder / "ui_engine_stdio_probe.exe").wstring() + L"\" \"" +
                           out_path.wstring() + L"\" \"" + err_path.wstring() + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(null_device);
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    ASSERT_EQ(exit_code, 0u);

    EXPECT_EQ(ReadWhole(out_path), "standard output follows\r\n");
    EXPECT_EQ(ReadWhole(err_path), "standard error follows\r\n");
}
