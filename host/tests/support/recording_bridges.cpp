/*
 * Supplies the three backend registration functions as recorders for the in-process tests. Each
 * one appends "<function> <- <name>" to RoadLog, taking the name from RegistrarNames. Both stores
 * are function-local statics, built on first use and kept for the whole process.
 */
#include "recording_bridges.h"

#include "tw_backend_plugins.h"

namespace tw::host::testing {

std::vector<std::string>& RoadLog() {
    static std::vector<std::string> log;
    return log;
}

std::map<TwPluginRegistrar*, std::string>& RegistrarNames() {
    static std::map<TwPluginRegistrar*, std::string> names;
    return names;
}

// A registrar with no entry in RegistrarNames is logged with "?" in place of a name.
void RecordRegistration(const char* function, TwPluginRegistrar* registrar) {
    const auto found = RegistrarNames().find(registrar);
    RoadLog().push_back(std::string(function) + " <- " +
                        (found == RegistrarNames().end() ? std::string("?") : found->second));
}

} // namespace tw::host::testing

using tw::host::testing::RecordRegistration;

void RegisterDocumentStorePlugin(TwPluginRegistrar* registrar) {
    RecordRegistration("RegisterDocumentStorePlugin", registrar);
}

void RegisterBackendAuthPlugin(TwPluginRegistrar* registrar) {
    RecordRegistration("RegisterBackendAuthPlugin", registrar);
}

void RegisterBackendCorePlugin(TwPluginRegistrar* registrar) {
    RecordRegistration("RegisterBackendCorePlugin", registrar);
}
