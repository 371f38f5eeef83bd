#pragma once

// What the backend client's integration tests share: the local backend of the ctest fixture, the
// phone app's side, pairing a PC user, and a state folder of a test's own.

#include "tw/backend/native/settings.h"
#include "tw/localbackend/endpoints.h"
#include "tw/localbackend/phone_app.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tw::backend::testing {

// The fixture's backend (TW_LOCALBACKEND_ENV).
const tw::localbackend::Endpoints& localBackend();
tw::localbackend::PhoneApp& phone();

// The options the tests initialise apps with: the product's project, any key.
BackendOptions testOptions();

// Settings for the fixture's emulators (or the given hosts, such as a proxy's), a state folder,
// and a poll fast enough for tests.
native::ClientSettings testSettings(const std::filesystem::path& stateFolder, std::string authHost = {},
                                    std::string firestoreHost = {});

// A new id nobody else uses, for phone users and documents.
std::string uniqueId(const std::string& prefix);

// Pairs the PC user whose id token is `idToken` with `phoneUser`, through the pairing service with
// a code issued on the phone's side.
void pair(const std::string& idToken, const std::string& phoneUser);

// Writes an event of `phoneUser` at `secondsAfterBase` (a fixed base in the past), returns its id.
std::string writeEvent(const std::string& phoneUser, int secondsAfterBase, const std::string& title = "t");

// A folder of the test's own, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Waits, without sleeping for luck, until `done` holds; false after `timeout`.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace tw::backend::testing
