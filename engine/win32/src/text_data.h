#pragma once

#include <string>

namespace tw::win32 {

// The first line of the engine's text data file (data/icudtl.dat). The file is the engine's own:
// a version line that ties the bundle's data folder to the engine that reads it. An engine refuses
// a file that does not start with it, so a bundle mixed from two builds fails at start-up.
inline constexpr char kTextDataHeader[] = "tidewink-engine-text-data 1";

// True when the file at `path` starts with the header line.
bool IsEngineTextData(const std::wstring& path);

} // namespace tw::win32
