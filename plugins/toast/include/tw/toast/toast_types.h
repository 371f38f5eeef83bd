#pragma once

// The C++ view of what crosses the toast service's C ABI, shared by the client and the libraries.

#include <cstdint>
#include <optional>
#include <string>

namespace tw::toast {

// How the program's toasts are labelled; toast_service.h gives the form each must have.
struct Identity {
    std::string displayName;
    std::string appUserModelId;
    std::string activatorGuid;
    std::optional<std::string> iconPath;
};

// One toast: the title line and, when there is one, the body line.
struct Toast {
    std::int32_t id = 0;
    std::string title;
    std::optional<std::string> body;
};

} // namespace tw::toast
