// Runs tidewinkdesk.exe from a bundle of the tests' own, as a real child process.
//
// The test bundle (program_bundle\ beside the test program) has the real program and engine, the
// tests' plug-in libraries (test_plugins/logging_plugin.cpp) and the tests' app. Each run works on
// a fresh copy of it, which a test may take things out of.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace tw::host::testing {

// A fresh copy of a bundle that lies beside the test program (by default the test bundle), in a
// folder named after the run.
std::filesystem::path CopyTestBundle(const std::wstring& run_name,
                                     const std::wstring& bundle_name = L"program_bundle");

// Reads a whole file; nothing when it does not exist.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

class ProgramRun {
public:
    // Starts program with command_line (its path included) and the extra environment variables,
    // with no console, and its standard output and error going to files in the program's folder.
    ProgramRun(const std::filesystem::path& program, std::wstring command_line,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment);
    // Ends the program if it still runs.
    ~ProgramRun();

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const noexcept { return process != nullptr; }

    // The program's visible top-level window of the host's class, once it has one; null when the
    // program ends first or none appears within a generous bound.
    HWND WaitForVisibleWindow();

    // The file's content once it exists; nothing when the program ends first or the bound passes.
    // The writer is to create it whole (by renaming), so that what exists is complete.
    std::optional<std::string> WaitForFile(const std::filesystem::path& path);

    // The exit code, once the program has ended; nothing when it does not end within the bound.
    std::optional<DWORD> WaitForExit();

    // What the program wrote to standard error (read after it has ended).
    std::string StandardError() const;

private:
    HANDLE process = nullptr;
    DWORD process_id = 0;
    std::filesystem::path error_path;
};

} // namespace tw::host::testing
