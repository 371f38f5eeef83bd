/*
 * Loads the toast library on Windows with LoadLibraryExW, searching only the program's folder and
 * System32. The constructor converts the UTF-8 file name to UTF-16 and throws
 * ToastError(Unavailable) with the system's error text when loading fails. symbol resolves entry
 * points with GetProcAddress, and the destructor frees the module.
 */
#include "shared_library.h"
#include "tw/system_error_text.h"
#include "tw/toast/toast_client.h"

#include <windows.h>

namespace tw::toast {

SharedLibrary::SharedLibrary(const std::string& name) : fileName_(name + ".dll") {
    // Two passes: the first measures the UTF-16 length and the second fills the buffer. Passing
    // the byte count leaves the terminator out of both, and std::wstring supplies its own.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(
                          CP_UTF8, 0, fileName_.data(), static_cast<int>(fileName_.size()), nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, fileName_.data(), static_cast<int>(fileName_.size()), wide.data(),
                        static_cast<int>(wide.size()));
    // Only the program's folder and System32: a DLL of that name in the current folder or on PATH
    // is never picked up.
    handle_ = LoadLibraryExW(wide.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // GetLastError is read straight after the failed load, before any other call can change it.
    if (!handle_)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ +
                             " could not be loaded: " + systemErrorText(GetLastError()));
}

SharedLibrary::~SharedLibrary() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
    // GetProcAddress returns a function pointer type, which is converted to void* below for the
    // common interface.
    auto address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (!address)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ + " has no entry point " + name);
    return reinterpret_cast<void*>(address);
}

} // namespace tw::toast
