#include "balloon_text.h"

#include <windows.h>

namespace tw::toast_service {

std::wstring wideText(std::string_view utf8) {
    if (utf8.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::wstring fieldText(std::string_view utf8, size_t capacity) {
    auto wide = wideText(utf8);
    // A zero inside the text would end the field there anyway; cut it off so lengths are honest.
    if (auto zero = wide.find(L'\0'); zero != std::wstring::npos)
        wide.resize(zero);
    if (capacity == 0)
        return {};
    size_t room = capacity - 1;
    if (wide.size() <= room)
        return wide;
    size_t keep = room - 1; // one unit for the ellipsis
    if (keep > 0 && IS_HIGH_SURROGATE(wide[keep - 1]))
        --keep;
    wide.resize(keep);
    wide.push_back(L'\u2026');
    return wide;
}

} // namespace tw::toast_service
