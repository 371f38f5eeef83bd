/*
 * Runs a child program for launch tests and watches it. CopyTestBundle lays a fresh copy of a
 * bundle folder under program_runs, and ProgramRun starts the program from that copy with standard
 * output and error sent to files beside it, no console, and extra environment variables. The Wait
 * methods poll within a 60-second bound and give up early once the process ends, and the
 * destructor terminates a process still running. The waiting methods return nothing when no
 * process was started.
 */
#include "program_run.h"

#include "tw/host/unique_handles.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace tw::host::testing {

namespace {

constexpr auto kBound = std::chrono::seconds(60);

std::filesystem::path TestProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the number of characters written, so the resize trims the buffer
    // to the path.
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return std::filesystem::path(path).parent_path();
}

// The current environment with additions, as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& additions) {
    // Each entry ends in a null and the whole block ends in one more; the additions follow the
    // current entries.
    std::wstring block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
            block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : additions) {
        block.append(name).append(L"=").append(value).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

unique_handle InheritableFile(const std::filesystem::path& path) {
    // Inheritable so the child receives the handles through STARTUPINFO; CREATE_ALWAYS empties any
    // file left from an earlier run.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return unique_handle{file == INVALID_HANDLE_VALUE ? nullptr : file};
}

struct WindowSearch {
    DWORD process_id;
    HWND found;
};

// EnumWindows callback: it stops the enumeration by returning FALSE at the first visible top-level
// window that belongs to the process and has the host's class name.
BOOL CALLBACK FindVisibleHostWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t class_name[64] = {};
    GetClassNameW(window, class_name, 64);
    if (owner == search->process_id && IsWindowVisible(window) &&
        std::wstring(class_name) == L"HOST_SHELL_WIN32_WINDOW") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::filesystem::path CopyTestBundle(const std::wstring& run_name, const std::wstring& bundle_name) {
    const std::filesystem::path folder = TestProgramFolder();
    const std::filesystem::path run = folder / L"program_runs" / run_name;
    // Removed first so files from an earlier run with the same name cannot be read as this run's
    // output.
    std::filesystem::remove_all(run);
    std::filesystem::create_directories(run.parent_path());
    std::filesystem::copy(folder / bundle_name, run, std::filesystem::copy_options::recursive);
    return run;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ProgramRun::ProgramRun(const std::filesystem::path& program, std::wstring command_line,
                       const std::vector<std::pair<std::wstring, std::wstring>>& environment)
    : error_path(program.parent_path() / L"standard-error.txt") {
    const unique_handle output = InheritableFile(program.parent_path() / L"standard-output.txt");
    const unique_handle error = InheritableFile(error_path);
    // If either file cannot be made, no process is started.
    if (!output || !error) {
        return;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    std::wstring block = EnvironmentBlock(environment);
    PROCESS_INFORMATION started{};
    // No console: the program has none to attach to, as when started from the desktop.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, block.data(),
                        program.parent_path().c_str(), &startup, &started)) {
        return;
    }
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(started.hThread);
    process = started.hProcess;
    process_id = started.dwProcessId;
}

ProgramRun::~ProgramRun() {
    if (process == nullptr) {
        return;
    }
    // A process still running is terminated and waited for, so it has ended before its handle is
    // closed.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
}

HWND ProgramRun::WaitForVisibleWindow() {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (process != nullptr && std::chrono::steady_clock::now() < deadline) {
        WindowSearch search{process_id, nullptr};
        EnumWindows(&FindVisibleHostWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        // Wakes at once when the program ends; otherwise looks again shortly.
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) {
            return nullptr;
        }
    }
    return nullptr;
}

std::optional<std::string> ProgramRun::WaitForFile(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (process != nullptr && std::chrono::steady_clock::now() < deadline) {
        // The file is read after every wait, even one that saw the process end, so a file written
        // just before exit is still found; only after that does an ended process yield nothing.
        const bool ended = WaitForSingleObject(process, 20) == WAIT_OBJECT_0;
        if (std::optional<std::string> content = ReadFileBytes(path)) {
            return content;
        }
        if (ended) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<DWORD> ProgramRun::WaitForExit() {
    if (process == nullptr ||
        WaitForSingleObject(process, static_cast<DWORD>(std::chrono::milliseconds(kBound).count())) !=
            WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process, &exit_code);
    return exit_code;
}

std::string ProgramRun::StandardError() const {
    // Empty when the error file cannot be read.
    return ReadFileBytes(error_path).value_or("");
}

} // namespace tw::host::testing
