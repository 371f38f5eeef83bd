/*
 * Starts the probe program next to the test program as a real child, with TW_HOST_PROBE set to the
 * requested mode. Its standard output and error both go into one anonymous pipe, which is read to
 * the end; then the child gets a bounded wait and its exit code is taken. The steps run in a fixed
 * order: the pipe is made, the read end is kept from being inherited, the variable is set, the
 * child is started, and only then is the parent's write end closed, so that the read ends when the
 * child does.
 */
#include "child_process.h"

#include "tw/host/unique_handles.h"

namespace tw::host::testing {

namespace {

// One minute, counted only after the child's output has ended.
constexpr DWORD kChildTimeoutMs = 60000;

// Sets an environment variable of this process for a scope; children inherit it.
class ScopedEnvironment {
public:
    // Set on this process because CreateProcessW gets no environment block and the child inherits
    // the current one.
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name(name) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Deletes the variable instead of restoring any earlier value.
    ~ScopedEnvironment() { SetEnvironmentVariableW(name, nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; callers pass a literal.
    const wchar_t* name;
};

} // namespace

std::wstring ProbePath() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    path.resize(path.find_last_of(L'\\') + 1);
    return path + L"tw_host_probe.exe";
}

std::optional<ChildResult> RunProbe(const std::wstring& mode, std::wstring command_line) {
    // Inheritable, so the child can receive the write end.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        return std::nullopt;
    }
    const unique_handle reader{read_end};
    unique_handle writer{write_end};
    // Only the write end should reach the child; a child holding the read end would keep the pipe
    // alive.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    // Both streams share one pipe, so output holds their text interleaved.
    startup.hStdError = write_end;
    PROCESS_INFORMATION started{};
    // Lives until the function returns, which covers the CreateProcessW call.
    const ScopedEnvironment probe_mode(L"TW_HOST_PROBE", mode);
    const std::wstring program = ProbePath();
    // command_line is taken by value because CreateProcessW may write into its buffer;
    // DETACHED_PROCESS starts the child without a console.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                        nullptr, nullptr, &startup, &started)) {
        return std::nullopt;
    }
    const unique_handle process{started.hProcess};
    const unique_handle thread{started.hThread};
    // Only the child holds the write end now, so the pipe ends when the child does.
    writer.reset();

    ChildResult result;
    char buffer[4096];
    DWORD read = 0;
    // Blocks until the child writes or ends; the read fails or returns 0 once every write end is
    // closed.
    while (ReadFile(reader.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        result.output.append(buffer, read);
    }
    // A child that misses the limit is killed with exit code 1 and the run counts as failed.
    if (WaitForSingleObject(process.get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    GetExitCodeProcess(process.get(), &result.exit_code);
    return result;
}

} // namespace tw::host::testing
