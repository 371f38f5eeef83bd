#pragma once

#include "tw/backend/native/settings.h"

#include <string>

namespace tw::backend::native {

// The URLs the client calls: the hosted backend's, or the emulators' when settings name them.
struct Endpoints {
    // POST, anonymous sign-up: ".../v1/accounts:signUp?key=KEY".
    std::string signUpUrl;
    // POST, renewal by the refresh token: ".../v1/token?key=KEY".
    std::string tokenUrl;
    // The default database's documents: ".../v1/projects/P/databases/(default)/documents".
    std::string documentsUrl;
    // The project, as documents' names start: "projects/P/databases/(default)/documents".
    std::string documentsName;
    // Where the signed-in user belongs: kept users of another backend are not taken over.
    std::string authIdentity;

    // Raises BackendError (permanent, "invalid-argument") when an emulator host is not a loopback
    // "host:port", since plain HTTP goes nowhere else, or when the options lack the key or project.
    static Endpoints resolve(const BackendOptions& options, const ClientSettings& settings);
};

} // namespace tw::backend::native
