/*
 * Turns a Windows error code into UTF-8 text from the system's message table, trimmed so it fits
 * inside a sentence.
 */
#include "tw/system_error_text.h"

#include <windows.h>

namespace tw {

std::string systemErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Drops the whole trailing run, so a text ending in a full stop, CR and LF loses all three.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L'.'))
        --length;
    std::string message;
    if (length > 0) {
        int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        message.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr, nullptr);
    }
    LocalFree(text);
    // An empty result, from a failed lookup or a fully trimmed text, becomes "error N", for
    // example "error 87".
    return message.empty() ? "error " + std::to_string(code) : message;
}

} // namespace tw
