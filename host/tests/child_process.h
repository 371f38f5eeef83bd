// Starts the probe program (tw_host_probe.exe, beside the test program) as a real child process.
#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace tw::host::testing {

struct ChildResult {
    DWORD exit_code = 0;
    std::string output; // everything the child wrote to its standard output
};

// The probe's full path.
std::wstring ProbePath();

// Runs the probe in mode (its TW_HOST_PROBE) with command_line as its whole command line, program
// path included, and waits for it to end. Nothing when it could not be started or did not end in time.
std::optional<ChildResult> RunProbe(const std::wstring& mode, std::wstring command_line);

} // namespace tw::host::testing
