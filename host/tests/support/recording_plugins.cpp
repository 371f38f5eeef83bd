/*
 * Supplies all six registration functions as recorders. Each one appends "<function> <- <name>" to
 * RoadLog, taking the name from RegistrarNames, or "?" when the registrar has none. The
 * screen-info function also adds AnswerFontChange as a top-level message delegate. Every store is
 * a function-local static that lasts the whole process, so a value one test sets stays until a
 * test resets it.
 */
#include "recording_plugins.h"

#include "tw_backend_plugins.h"
#include "ui_engine.h"

namespace tw::host::testing {

std::vector<std::string>& RoadLog() {
    static std::vector<std::string> log;
    return log;
}

std::map<TwPluginRegistrar*, std::string>& RegistrarNames() {
    static std::map<TwPluginRegistrar*, std::string> names;
    return names;
}

std::optional<LRESULT>& EngineFontChangeAnswer() {
    static std::optional<LRESULT> answer;
    return answer;
}

namespace {

void Record(const char* function, TwPluginRegistrar* registrar) {
    const auto found = RegistrarNames().find(registrar);
    RoadLog().push_back(std::string(function) + " <- " +
                        (found == RegistrarNames().end() ? std::string("?") : found->second));
}

// An answer of 0 still counts, because the check is whether the optional holds a value; only
// nullopt or another message makes it return FALSE and leave *result untouched.
BOOL AnswerFontChange(void*, HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_FONTCHANGE || !EngineFontChangeAnswer()) {
        return FALSE;
    }
    *result = *EngineFontChangeAnswer();
    return TRUE;
}

} // namespace

} // namespace tw::host::testing

using tw::host::testing::Record;

extern "C" {
void RegisterDocumentStorePlugin(TwPluginRegistrar* registrar) {
    Record("RegisterDocumentStorePlugin", registrar);
}
void RegisterBackendAuthPlugin(TwPluginRegistrar* registrar) {
    Record("RegisterBackendAuthPlugin", registrar);
}
void RegisterScreenInfoPlugin(TwPluginRegistrar* registrar) {
    Record("RegisterScreenInfoPlugin", registrar);
    // The delegate is added only here, so font-change answers exist only once the screen-info
    // plug-in is registered.
    TwWin32RegistrarAddTopLevelMessageDelegate(registrar, &tw::host::testing::AnswerFontChange, nullptr,
                                               nullptr);
}
void RegisterTrayIconPlugin(TwPluginRegistrar* registrar) {
    Record("RegisterTrayIconPlugin", registrar);
}
void RegisterWindowControlPlugin(TwPluginRegistrar* registrar) {
    Record("RegisterWindowControlPlugin", registrar);
}
}

void RegisterBackendCorePlugin(TwPluginRegistrar* registrar) {
    Record("RegisterBackendCorePlugin", registrar);
}
