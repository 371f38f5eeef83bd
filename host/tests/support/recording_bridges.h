// The host's road as the in-process tests see it, and the three backend bridges as those tests
// link them: recording ones.
#pragma once

#include "tw_engine.h"

#include <map>
#include <string>
#include <vector>

namespace tw::host::testing {

// What happened on the host's road, in order ("obtain DocumentStorePlugin",
// "RegisterDocumentStorePlugin <- DocumentStorePlugin", ...). The tests' import hooks write here too.
std::vector<std::string>& RoadLog();

// The name that each registrar was obtained for, as the tests' ObtainPluginRegistrar hook saw it.
std::map<TwPluginRegistrar*, std::string>& RegistrarNames();

// Logs a registration function's call: "<function> <- <the name its registrar was obtained for>".
void RecordRegistration(const char* function, TwPluginRegistrar* registrar);

} // namespace tw::host::testing
