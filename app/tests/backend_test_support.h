#pragma once

// The app against the local backend of the ctest fixture "localbackend": the headless engine with
// the backend's three bridges, the recording toast library, a preferences file and a backend state
// folder of the test's own, and the phone's side to issue codes and write events. A test can stop
// and start the program again on the same files.

#include "app_state_testing.h"
#include "app_test_support.h"
#include "tw/async.h"
#include "tw/backend/app.h"
#include "tw/backend/bridge_settings.h"
#include "tw/headless/headless_engine.h"
#include "tw/localbackend/endpoints.h"
#include "tw/localbackend/phone_app.h"
#include "tw/preferences_testing.h"
#include "tw/toast/standin.h"
#include "tw_backend_plugins.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tidewink::testing {

class BackendTest : public ::testing::Test {
public:
    BackendTest()
        : backend(tw::localbackend::Endpoints::fromTestEnvironment()), phone(backend.firestore),
          phoneUser("phone-" + tw::localbackend::newDocumentId()) {
        // Where the pairing request goes, as the program is pointed at the local backend.
        setenv(tw::localbackend::kPairingUrlVariable, backend.pairingUrl.c_str(), 1);
        previousHandler_ = tw::setUncaughtErrorHandler(
            [this](std::exception_ptr error) { uncaught.push_back(tw::describeError(error)); });
        start();
    }
    ~BackendTest() override {
        stop();
        tw::setUncaughtErrorHandler(std::move(previousHandler_));
        tw::testing::reopenPreferences(std::nullopt);
        tw::backend::bridges::overrideClientSettings(std::nullopt);
    }

    // A start of the program: a new engine with the bridges, the backend app initialised (which
    // takes up the user kept in the state folder), and a new AppState on the same preferences file.
    void start() {
        engine.emplace();
        ASSERT_EQ(tw::ui::bind(engine->api()), TW_STATUS_OK);
        RegisterBackendCorePlugin(engine->obtainRegistrar("BackendCorePlugin"));
        RegisterBackendAuthPlugin(engine->obtainRegistrar("BackendAuthPlugin"));
        RegisterDocumentStorePlugin(engine->obtainRegistrar("DocumentStorePlugin"));
        tw::backend::native::ClientSettings settings;
        settings.authEmulatorHost = backend.auth.str();
        settings.firestoreEmulatorHost = backend.firestore.str();
        settings.stateDirectory = scratch.path() / "backend";
        settings.timing.pollInterval = std::chrono::milliseconds(100);
        tw::backend::bridges::overrideClientSettings(settings);
        tw::testing::reopenPreferences(preferencesFolder());
        AppStateAccess::reset();

        tw::backend::BackendOptions options{"local-api-key",
                                            "1:1:web:1",
                                            "1",
                                            tw::localbackend::kProjectId,
                                            "localhost",
                                            "tidewinkcloud.appspot.com"};
        auto initialized = tw::backend::App::initializeApp(options);
        ASSERT_TRUE(settle(initialized));
        initialized.get();
    }

    // The end of the program: the state and the engine go, with the bridges and their backend app.
    void stop() {
        if (!engine)
            return;
        AppStateAccess::reset();
        toasts(); // toasts still on their way complete on this engine, not after it
        engine->runUntilIdle();
        tw::ui::unbind();
        engine.reset();
    }

    void restart() {
        stop();
        start();
    }

    AppState& state() { return AppState::instance(); }

    template <class T>
    bool settle(tw::Future<T>& future) {
        return engine->runUntil([&] { return future.isReady(); }, std::chrono::seconds(60));
    }
    template <class T>
    T await(tw::Future<T> future) {
        EXPECT_TRUE(settle(future));
        return future.get();
    }
    bool waitUntil(const std::function<bool()>& done) {
        return engine->runUntil(done, std::chrono::seconds(60));
    }

    // Counts the state's notifications from now on.
    void countNotifications() {
        state().addListener([this] { ++notifications; });
    }

    // Every toast handed over so far.
    std::vector<tw::toast::testing::RecordedToast> toasts() {
        return toastsHandedOver(standin, [this](auto& future) { EXPECT_TRUE(settle(future)); });
    }

    std::string writeEvent(const std::string& title, const std::string& body = "") {
        tw::localbackend::Fields fields;
        fields.setText("type", "push")
            .setText("title", title)
            .setText("body", body)
            .setRequestTime("timestamp");
        return phone.writeEvent(phoneUser, fields);
    }

    bool holds(const std::string& id) {
        for (const auto& e : state().events())
            if (e.id() == id)
                return true;
        return false;
    }

    std::filesystem::path preferencesFolder() const { return scratch.path() / "preferences"; }
    std::filesystem::path preferencesFile() const { return preferencesFolder() / "preferences.json"; }

    ScratchFolder scratch;
    tw::toast::testing::Standin standin;
    tw::localbackend::Endpoints backend;
    tw::localbackend::PhoneApp phone;
    std::string phoneUser;
    std::optional<tw::headless::HeadlessEngine> engine;
    std::vector<std::string> uncaught;
    int notifications = 0;

private:
    tw::UncaughtErrorHandler previousHandler_;
};

} // namespace tidewink::testing
