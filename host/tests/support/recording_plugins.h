// The six registration functions as the host's in-process tests link them: each writes what it got
// into the road log, and ScreenInfoPlugin's can answer WM_FONTCHANGE for the engine.
#pragma once

#include "tw_engine.h"

#include <map>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace tw::host::testing {

// What happened on the host's road, in order ("obtain DocumentStorePlugin",
// "RegisterDocumentStorePlugin <- DocumentStorePlugin", ...). The tests' import hooks write here too.
std::vector<std::string>& RoadLog();

// The name that each registrar was obtained for, as the tests' ObtainPluginRegistrar hook saw it.
std::map<TwPluginRegistrar*, std::string>& RegistrarNames();

// When it holds a value, the engine handles WM_FONTCHANGE with that result (through a top-level
// message delegate that RegisterScreenInfoPlugin adds).
std::optional<LRESULT>& EngineFontChangeAnswer();

} // namespace tw::host::testing
