#pragma once

#include "tw/backend/options.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tw::backend::native {

using tw::backend::BackendOptions;

// How the listener paces itself. The defaults are the product's; backend/README.md gives the
// reasoning behind them.
struct ListenerTiming {
    // Between two change probes while nothing changes.
    std::chrono::milliseconds pollInterval = std::chrono::seconds(15);
    // Between two full re-reads of the result, which catch what the probe cannot see.
    std::chrono::milliseconds resyncInterval = std::chrono::hours(3);
    // The first wait after a transient failure; each further failure doubles it up to the maximum.
    std::chrono::milliseconds backoffInitial = std::chrono::seconds(1);
    std::chrono::milliseconds backoffMax = std::chrono::seconds(60);
};

// Where the client sends its requests and keeps its state, and how long it waits. Everything
// except the timing is taken from the environment by default (fromEnvironment()).
struct ClientSettings {
    // "host:port" of the emulators; empty for the hosted backend.
    std::string authEmulatorHost;
    std::string firestoreEmulatorHost;
    // The signed-in user and the cache live here.
    std::filesystem::path stateDirectory;
    ListenerTiming timing;
    // A limit on each request, so that a connection that stalls is given up and retried.
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    // The id token is renewed once less than this is left of its life.
    std::chrono::seconds renewBeforeExpiry = std::chrono::minutes(5);
    // The wall clock that token expiry is measured on; empty for the system's.
    std::function<std::chrono::system_clock::time_point()> wallClock;

    // FIREBASE_AUTH_EMULATOR_HOST, FIRESTORE_EMULATOR_HOST, and the state folder: TIDEWINK_BACKEND_DIR
    // when set, else %APPDATA%\Tidewink\backend on Windows and $XDG_DATA_HOME/tidewink/backend
    // (~/.local/share/tidewink/backend) elsewhere.
    static ClientSettings fromEnvironment();

    std::chrono::system_clock::time_point now() const {
        return wallClock ? wallClock() : std::chrono::system_clock::now();
    }
};

} // namespace tw::backend::native
