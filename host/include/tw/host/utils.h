// The entry point's small helpers: the debug console, the launch arguments and UTF-16 to UTF-8.
#pragma once

#include <string>
#include <vector>

namespace tw::host {

// Opens a console of the process's own and points standard output and error at it, in this
// process's C and C++ runtimes and in the engine's. When no console can be opened, nothing changes.
void OpenDebugConsole();

// The process's command-line arguments after the program path, in order, as UTF-8 texts, split by
// Windows' own rules. An argument that is not valid UTF-16 becomes an empty text at its position;
// a command line that cannot be split gives no arguments.
std::vector<std::string> CollectLaunchArguments();

// text (NUL-terminated, may be null) as UTF-8. Invalid UTF-16, such as an unpaired surrogate, gives
// an empty text instead of replacement characters, and so does a null text.
std::string WideToUtf8(const wchar_t* text);

} // namespace tw::host
