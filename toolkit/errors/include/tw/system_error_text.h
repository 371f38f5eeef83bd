#pragma once

#include <string>

namespace tw {

// Windows only: the system's text for an error code (GetLastError and the like) in UTF-8, without
// its line end and final full stop, so it reads well inside a sentence of ours; "error N" when the
// system has none.
std::string systemErrorText(unsigned long code);

} // namespace tw
