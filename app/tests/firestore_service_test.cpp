// FirestoreService and the backend client's app side, through the real bridges over the engine's
// real channels, against the local backend.

#include "services/firestore_service.h"
#include "tw/async/ui.h"
#include "tw/async/uncaught_error.h"
#include "tw/backend/app.h"
#include "tw/backend/auth.h"
#include "tw/backend/bridge_settings.h"
#include "tw/backend/testing/local_backend.h"
#include "tw/channels/platform_error.h"
#include "tw/errors.h"
#include "tw/headless/headless_engine.h"
#include "tw_backend_plugins.h"

#include <gtest/gtest.h>

namespace tidewink {
namespace {

using namespace tw::backend::testing;

// Runs the app's FirestoreService and the backend client on a headless engine with the plugin
// bridges. Every snapshot list, stream error and uncaught error is recorded for the tests to
// check.
class FirestoreServiceTest : public ::testing::Test {
protected:
    // The members are built first, so service already holds the Firestore instance before this
    // body runs. The body then binds the UI, installs the uncaught-error handler, points the
    // client settings at the temporary folder and registers the three plugins.
    FirestoreServiceTest() {
        EXPECT_EQ(tw::ui::bind(headless.api()), TW_STATUS_OK);
        previous_ = tw::setUncaughtErrorHandler(
            [this](std::exception_ptr e) { uncaught.push_back(tw::describeError(e)); });
        tw::backend::bridges::overrideClientSettings(testSettings(folder.path()));
        RegisterDocumentStorePlugin(headless.obtainRegistrar("DocumentStorePlugin"));
        RegisterBackendAuthPlugin(headless.obtainRegistrar("BackendAuthPlugin"));
        RegisterBackendCorePlugin(headless.obtainRegistrar("BackendCorePlugin"));
    }
    // The subscription is reset first and the engine is then run until idle while the recording
    // vectors still exist, because the listener lambdas capture this. After that the settings
    // override is cleared and the earlier handler is put back.
    ~FirestoreServiceTest() override {
        subscription.reset();
        headless.runUntilIdle();
        tw::backend::bridges::overrideClientSettings(std::nullopt);
        tw::setUncaughtErrorHandler(std::move(previous_));
    }

    template <class T>
    T await(tw::Future<T> future) {
        EXPECT_TRUE(headless.runUntil([&] { return future.isReady(); }));
        return future.get();
    }

    // Signs in (once), pairs with a new phone user and returns that user.
    std::string signInAndPair() {
        // Each step awaits the one before it: the app is initialised, the user signs in
        // anonymously, and that user's id token is fetched. pair then uses the token for a phone
        // user with a fresh unique id.
        await(tw::backend::App::initializeApp(testOptions()));
        await(tw::backend::Auth::instance().signInAnonymously());
        const auto token = await(tw::backend::Auth::instance().currentUser()->getIdToken());
        const std::string user = uniqueId("phone");
        pair(*token, user);
        return user;
    }

    void listen(const std::string& user) {
        // Only the latest subscription is kept. Each delivered snapshot appends its whole list, so
        // lists[i] is the i-th snapshot; errors are collected separately.
        subscription.emplace(service.eventsStream(user).listen(
            [this](std::vector<HookEvent> events) { lists.push_back(std::move(events)); },
            [this](std::exception_ptr error) { errors.push_back(error); }));
    }

    bool until(const std::function<bool()>& done) {
        // A 30-second bound for waits on the local backend.
        return headless.runUntil(done, std::chrono::seconds(30));
    }

    static std::vector<std::string> idsOf(const std::vector<HookEvent>& events) {
        std::vector<std::string> ids;
        for (const HookEvent& event : events)
            ids.push_back(event.id());
        return ids;
    }

    TemporaryFolder folder;
    tw::headless::HeadlessEngine headless;
    // Built from Firestore::instance() during member initialisation, after headless and before the
    // constructor's body.
    FirestoreService service{tw::backend::Firestore::instance()};
    std::optional<tw::StreamSubscription> subscription;
    std::vector<std::vector<HookEvent>> lists;
    std::vector<std::exception_ptr> errors;
    std::vector<std::string> uncaught;

private:
    // The handler that was in place before this fixture; the destructor restores it.
    tw::UncaughtErrorHandler previous_;
};

TEST_F(FirestoreServiceTest, SignsUpOnceAndTakesUpTheKeptUser) {
    await(tw::backend::App::initializeApp(testOptions()));
    // No user exists until the anonymous sign-in has finished.
    EXPECT_FALSE(tw::backend::Auth::instance().currentUser().has_value());
    const auto credential = await(tw::backend::Auth::instance().signInAnonymously());
    ASSERT_TRUE(credential.user.has_value());
    EXPECT_EQ(tw::backend::Auth::instance().currentUser()->uid(), credential.user->uid());
    const auto token = await(credential.user->getIdToken());
    ASSERT_TRUE(token && !token->empty());
    EXPECT_EQ(tw::backend::App::isInitialized(), true);
}

TEST_F(FirestoreServiceTest, DeliversEachSnapshotAsAListAndFailsOnlyTheSnapshotWithABadDocument) {
    const std::string user = signInAndPair();
    // Written with 10; the event written next with 11 is listed before it as {second, first}, so
    // the higher number comes first.
    const std::string first = writeEvent(user, 10, "first");
    // An event of another user, which must never appear in this user's lists.
    writeEvent(uniqueId("other"), 20);
    listen(user);
    ASSERT_TRUE(until([&] { return lists.size() == 1; }));
    EXPECT_EQ(idsOf(lists[0]), std::vector<std::string>{first});
    EXPECT_EQ(lists[0][0].title(), "first");
    EXPECT_EQ(lists[0][0].type(), "push");

    const std::string second = writeEvent(user, 11, "second");
    ASSERT_TRUE(until([&] { return lists.size() == 2; }));
    EXPECT_EQ(idsOf(lists[1]), (std::vector<std::string>{second, first}));

    // A number as the title of the newest: that snapshot is an error, the stream goes on.
    tw::localbackend::Fields wrong;
    // A title holding an integer, in the REST field form, makes that document unreadable as an
    // event.
    wrong.set("title", nlohmann::json{{"integerValue", "7"}});
    phone().changeEvent(second, wrong);
    // The bad snapshot lands in errors and adds no list, so the corrected title produces lists[2].
    ASSERT_TRUE(until([&] { return errors.size() == 1; }));
    try {
        std::rethrow_exception(errors[0]);
    } catch (const tw::TypeError& error) {
        EXPECT_NE(std::string(error.what()).find("title"), std::string::npos) << error.what();
    } catch (...) {
        ADD_FAILURE() << "expected a type error";
    }
    tw::localbackend::Fields fixed;
    fixed.setText("title", "fixed");
    phone().changeEvent(second, fixed);
    ASSERT_TRUE(until([&] { return lists.size() == 3; }));
    EXPECT_EQ(idsOf(lists[2]), (std::vector<std::string>{second, first}));
    EXPECT_EQ(lists[2][0].title(), "fixed");

    // Deleting the newest event leaves only the first one in the fourth snapshot.
    phone().deleteEvent(second);
    ASSERT_TRUE(until([&] { return lists.size() == 4; }));
    EXPECT_EQ(idsOf(lists[3]), std::vector<std::string>{first});
    // The stream stayed open through the error: there is one error in all and nothing uncaught.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(uncaught.empty());
}

// After one phone user is paired, listening for an id that was never paired delivers a
// permission-denied PlatformError and no list at all.
TEST_F(FirestoreServiceTest, AnUnpairedUsersQueryEndsInPermissionDenied) {
    signInAndPair();
    listen(uniqueId("stranger"));
    ASSERT_TRUE(until([&] { return !errors.empty(); }));
    try {
        std::rethrow_exception(errors[0]);
    } catch (const tw::PlatformError& error) {
        EXPECT_EQ(error.code(), "permission-denied");
    } catch (...) {
        ADD_FAILURE() << "expected the listener's error";
    }
    EXPECT_TRUE(lists.empty());
}

} // namespace
} // namespace tidewink
