#include "shared_library.h"
#include "tw/toast/toast_client.h"

#include <windows.h>

namespace tw::toast {
namespace {

std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n'))
        --length;
    std::string message;
    if (length > 0) {
        int size =
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        message.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr,
                            nullptr);
    }
    LocalFree(text);
    return message.empty() ? "error " + std::to_string(error) : message;
}

} // namespace

SharedLibrary::SharedLibrary(const std::string& name) : fileName_(name + ".dll") {
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(
                          CP_UTF8, 0, fileName_.data(), static_cast<int>(fileName_.size()), nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, fileName_.data(), static_cast<int>(fileName_.size()), wide.data(),
                        static_cast<int>(wide.size()));
    // Only the program's folder and System32: a DLL of that name in the current folder or on PATH
    // is never picked up.
    handle_ = LoadLibraryExW(wide.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle_)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ +
                             " could not be loaded: " + systemMessage(GetLastError()));
}

SharedLibrary::~SharedLibrary() {
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
    auto address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (!address)
        throw ToastError(ToastError::Kind::Unavailable,
                         "The toast service library " + fileName_ + " has no entry point " + name);
    return reinterpret_cast<void*>(address);
}

} // namespace tw::toast
