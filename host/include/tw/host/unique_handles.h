// Owning wrappers for the Win32 handles that the host shell creates itself, one line per kind.
// A handle that Windows or another object owns stays a plain handle.
#pragma once

#include <memory>
#include <type_traits>
#include <windows.h>

namespace tw::host {

// Releases a handle with the Win32 function that frees that kind of handle.
template <auto Release>
struct ReleaseWith {
    template <typename Handle>
    void operator()(Handle handle) const noexcept {
        Release(handle);
    }
};

using unique_hmodule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ReleaseWith<&::FreeLibrary>>;
using unique_handle = std::unique_ptr<void, ReleaseWith<&::CloseHandle>>;
using unique_hkey = std::unique_ptr<std::remove_pointer_t<HKEY>, ReleaseWith<&::RegCloseKey>>;
using unique_hwnd = std::unique_ptr<std::remove_pointer_t<HWND>, ReleaseWith<&::DestroyWindow>>;
// Memory that a Windows call allocated with LocalAlloc for its caller, such as CommandLineToArgvW's.
template <typename T>
using unique_hlocal_ptr = std::unique_ptr<T, ReleaseWith<&::LocalFree>>;

} // namespace tw::host
