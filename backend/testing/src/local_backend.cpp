/*
 * Supplies the shared helpers for the backend client's integration tests. The fixture endpoints
 * and the phone app are process-wide and built once, on first use. Other helpers give client
 * settings aimed at the emulators or at given hosts, unique ids, pairing through the pairing
 * service, event writes on the phone's side, a self-removing folder and a polling wait.
 */
#include "tw/backend/testing/local_backend.h"

#include "tw/http/client.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <thread>

namespace tw::backend::testing {

const tw::localbackend::Endpoints& localBackend() {
    static const tw::localbackend::Endpoints endpoints = tw::localbackend::Endpoints::fromTestEnvironment();
    return endpoints;
}

tw::localbackend::PhoneApp& phone() {
    // Built on its first call against the fixture's document store endpoint, which builds
    // localBackend() first if needed.
    static tw::localbackend::PhoneApp app(localBackend().firestore);
    return app;
}

BackendOptions testOptions() {
    return BackendOptions{"AIzaSyTestKeyForTheLocalBackend000000000",
                          "1:000000000000:web:0000000000000000000000",
                          "000000000000",
                          "tidewinkcloud",
                          "tidewinkcloud.firebaseapp.com",
                          "tidewinkcloud.appspot.com"};
}

native::ClientSettings testSettings(const std::filesystem::path& stateFolder, std::string authHost,
                                    std::string firestoreHost) {
    native::ClientSettings settings;
    // An empty host means the fixture's emulator, and a host passed in, such as a proxy's
    // hostPort(), takes its place.
    settings.authEmulatorHost = authHost.empty() ? localBackend().auth.str() : std::move(authHost);
    settings.firestoreEmulatorHost =
        firestoreHost.empty() ? localBackend().firestore.str() : std::move(firestoreHost);
    settings.stateDirectory = stateFolder;
    // A short poll and back-off (20 ms, growing to at most 200 ms) keep the tests quick. The fault
    // tests check the gaps between retries against these numbers.
    settings.timing.pollInterval = std::chrono::milliseconds(40);
    settings.timing.resyncInterval = std::chrono::hours(1);
    settings.timing.backoffInitial = std::chrono::milliseconds(20);
    settings.timing.backoffMax = std::chrono::milliseconds(200);
    settings.requestTimeout = std::chrono::seconds(10);
    return settings;
}

std::string uniqueId(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    // Drawn once per process and combined with the counter. With prefix "phone" and a draw of 42,
    // the third call gives "phone42x2". Ids never repeat within a process and differ across runs
    // unless the draw repeats.
    static const unsigned run = std::random_device{}();
    return prefix + std::to_string(run) + "x" + std::to_string(counter.fetch_add(1));
}

void pair(const std::string& idToken, const std::string& phoneUser) {
    const std::string code = phone().issuePairingCode(phoneUser);
    tw::http::Request request;
    request.method = "POST";
    request.url = localBackend().pairingUrl;
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + idToken}};
    request.body = nlohmann::json{{"code", code}}.dump();
    const tw::http::Response response = tw::http::send(request);
    // Any status other than 200 throws with the status and the body, failing the calling test's
    // set-up.
    if (response.status != 200)
        throw std::runtime_error("pairing failed: " + std::to_string(response.status) + " " + response.body);
}

std::string writeEvent(const std::string& phoneUser, int secondsAfterBase, const std::string& title) {
    tw::localbackend::Fields fields;
    fields.setText("title", title).setText("type", "push");
    // Seconds are the fixed base plus the offset, with zero nanoseconds, so a larger offset gives
    // a newer event.
    fields.setTimestamp("timestamp",
                        tw::localbackend::firestore::Timestamp{1700000000 + secondsAfterBase, 0});
    return phone().writeEvent(phoneUser, fields);
}

TemporaryFolder::TemporaryFolder() {
    path_ = std::filesystem::temp_directory_path() / uniqueId("tw-backend-test-");
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Removal errors are swallowed, since a destructor must not throw.
    std::filesystem::remove_all(path_, ignored);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is checked at least once and then every 5 ms. false comes back only from a failed check
    // found to be past the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace tw::backend::testing
