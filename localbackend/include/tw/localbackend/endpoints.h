#pragma once

#include "tw/localbackend/host_port.h"

#include <filesystem>
#include <string>

namespace tw::localbackend {

// The project id that the emulators serve, the product's own.
inline constexpr const char* kProjectId = "tidewinkcloud";

// The environment variables that point clients at the local backend.
inline constexpr const char* kAuthHostVariable = "FIREBASE_AUTH_EMULATOR_HOST";
inline constexpr const char* kFirestoreHostVariable = "FIRESTORE_EMULATOR_HOST";
inline constexpr const char* kPairingUrlVariable = "TIDEWINK_PAIRING_URL";
// The path of the env file of the tests' shared local backend (set by the ctest fixture).
inline constexpr const char* kEnvFileVariable = "TW_LOCALBACKEND_ENV";

// Where the parts of a running local backend listen.
struct Endpoints {
    HostPort auth;
    HostPort firestore;
    std::string pairingUrl;

    // Reads an env file written by `localbackend/run start`: lines of NAME=VALUE, "#" comments.
    // Throws std::runtime_error when the file cannot be read or lacks one of the three variables.
    static Endpoints fromEnvFile(const std::filesystem::path& path);

    // The env file named by TW_LOCALBACKEND_ENV; throws std::runtime_error when it is not set.
    static Endpoints fromTestEnvironment();
};

} // namespace tw::localbackend
