// The native client against the local backend (the real emulators over loopback), with a fault
// proxy in front of the document store and of authentication.

#include "tw/backend/native/backend_app.h"
#include "tw/backend/native/private_files.h"
#include "tw/backend/testing/fault_proxy.h"
#include "tw/backend/testing/local_backend.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <thread>

namespace tw::backend {
namespace {

using namespace tw::backend::testing;
using native::BackendApp;
using native::StoredDocument;

// What a listener delivered, for the test thread to look at.
class Recorder {
public:
    // Runs on the listener's side, so only the ids and the fromCache flag are kept, under the
    // mutex, and the test thread always reads copies.
    void onSnapshot(const std::vector<StoredDocument>& documents, bool fromCache) {
        std::vector<std::string> ids;
        for (const StoredDocument& stored : documents)
            ids.push_back(stored.document.id);
        std::lock_guard lock(mutex_);
        snapshots_.push_back({std::move(ids), fromCache});
    }
    void onError(const native::BackendError& error) {
        std::lock_guard lock(mutex_);
        errors_.push_back(error.code());
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return snapshots_.size();
    }
    // at() throws if that snapshot has not arrived yet, so callers wait on count() first.
    std::vector<std::string> ids(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return snapshots_.at(index).first;
    }
    bool fromCache(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return snapshots_.at(index).second;
    }
    // Empty before any snapshot, so it compares unequal to any non-empty expected result.
    std::vector<std::string> last() const {
        std::lock_guard lock(mutex_);
        return snapshots_.empty() ? std::vector<std::string>() : snapshots_.back().first;
    }
    std::vector<std::string> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::vector<std::string>, bool>> snapshots_;
    std::vector<std::string> errors_;
};

// Brace order is collection, filters, orders, limit: phoneUser's events by userId, newest
// timestamp first (true), at most 500.
QuerySpec eventsOf(const std::string& user) {
    return QuerySpec{"events", {{"userId", Value(user)}}, {{"timestamp", true}}, 500};
}

class NativeClientTest : public ::testing::Test {
protected:
    // Signs in anonymously through the auth proxy and pairs the new user with phoneUser, so that
    // queries for phoneUser are allowed.
    void SetUp() override {
        app = makeApp();
        app->auth().signInAnonymously();
        pair(*app->auth().idToken(), phoneUser);
    }

    // Both emulators are reached through the proxies. requestTimeout is read when the app is
    // built. The clock lambda reads clockOffset on every call, so a test can move the client's
    // time forward without waiting.
    std::unique_ptr<BackendApp> makeApp() {
        native::ClientSettings settings =
            testSettings(folder.path(), authProxy.hostPort(), storeProxy.hostPort());
        settings.requestTimeout = requestTimeout;
        settings.wallClock = [this] {
            return std::chrono::system_clock::now() + clockOffset.load();
        };
        return std::make_unique<BackendApp>(testOptions(), settings);
    }

    // The callbacks hold a reference to recorder, which must outlive the returned listener. The
    // tests declare the recorder before the listener for that reason.
    std::unique_ptr<native::QueryListener> listen(Recorder& recorder, const std::string& user) {
        return app->listen(
            eventsOf(user),
            [&recorder](const auto& documents, bool fromCache) { recorder.onSnapshot(documents, fromCache); },
            [&recorder](const native::BackendError& error) { recorder.onError(error); });
    }

    // The result as the backend has it now, read past the store's proxy with the same user's access.
    std::vector<std::string> backendIds(const std::string& user) {
        // Only the auth host is a proxy here. The document store is the emulator itself, so these
        // reads are neither counted nor faulted by storeProxy. The same state folder gives the
        // same stored user.
        const native::ClientSettings settings = testSettings(folder.path(), authProxy.hostPort());
        const native::Endpoints endpoints = native::Endpoints::resolve(testOptions(), settings);
        native::DocumentStoreClient direct(endpoints, settings,
                                           std::make_shared<native::AuthClient>(endpoints, settings));
        std::vector<std::string> ids;
        for (const StoredDocument& stored : direct.runQuery(toStructuredQuery(eventsOf(user))))
            ids.push_back(stored.document.id);
        return ids;
    }

    // Waits until the listener delivered the backend's current result.
    bool showsTheBackend(const Recorder& recorder) {
        // The expected list is read once, before the wait starts.
        const std::vector<std::string> expected = backendIds(phoneUser);
        return waitFor([&] { return recorder.last() == expected; });
    }

    TemporaryFolder folder;
    FaultProxy storeProxy{localBackend().firestore.str()};
    FaultProxy authProxy{localBackend().auth.str()};
    std::chrono::milliseconds requestTimeout{10000};
    // Added to the system clock by the app's wallClock.
    std::atomic<std::chrono::seconds> clockOffset{std::chrono::seconds(0)};
    std::string phoneUser = uniqueId("phone");
    // Declared last, so it is destroyed first, while the proxies and the state folder it uses
    // still exist.
    std::unique_ptr<BackendApp> app;
};

TEST_F(NativeClientTest, KeepsTheSignedInUserAndSignsUpOnlyOnce) {
    const std::string uid = *app->auth().currentUid();
    // SetUp's anonymous sign-in is the only sign-up.
    EXPECT_EQ(authProxy.requests("accounts:signUp"), 1);
    app.reset();

    // A new app with the same state folder loads the kept user.
    app = makeApp();
    EXPECT_EQ(app->auth().currentUid(), uid);
    // The kept user's first token is a renewal, never a new sign-up.
    ASSERT_TRUE(app->auth().idToken().has_value());
    EXPECT_EQ(authProxy.requests("accounts:signUp"), 1);
    EXPECT_EQ(authProxy.requests("/token"), 1);
}

TEST_F(NativeClientTest, RenewsTheTokenBeforeExpiryOnceForConcurrentCallers) {
    const std::string first = *app->auth().idToken();
    EXPECT_EQ(*app->auth().idToken(), first);
    // A fresh token is served twice without any renewal.
    EXPECT_EQ(authProxy.requests("/token"), 0);

    clockOffset = std::chrono::seconds(3600 - 60); // inside the renewal margin
    // Eight threads asking at once must share one renewal and all get the same token.
    std::vector<std::thread> callers;
    std::vector<std::string> tokens(8);
    for (std::size_t i = 0; i < tokens.size(); ++i)
        callers.emplace_back([&, i] { tokens[i] = *app->auth().idToken(); });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(authProxy.requests("/token"), 1);
    for (const std::string& token : tokens)
        EXPECT_EQ(token, tokens[0]);

    clockOffset = std::chrono::seconds(2 * 3600); // past the renewed token's expiry
    ASSERT_TRUE(app->auth().idToken().has_value());
    EXPECT_EQ(authProxy.requests("/token"), 2);
    // forceRefresh renews even a fresh token, making a third /token request.
    app->auth().idToken(/*forceRefresh=*/true);
    EXPECT_EQ(authProxy.requests("/token"), 3);
}

TEST_F(NativeClientTest, DeliversTheNewest500NewestFirstAndNothingOfOthers) {
    // All events go in a single commit, so the listener's first snapshot already sees all of them.
    const tw::localbackend::FirestoreAdmin& store = phone().store();
    nlohmann::json writes = nlohmann::json::array();
    auto event = [&](const std::string& user, std::optional<int> second) {
        nlohmann::json fields = {{"userId", {{"stringValue", user}}}, {"title", {{"stringValue", "e"}}}};
        // Timestamps count minutes from 10 and zero-pad the seconds. Second 75 gives minute 11 and
        // seconds 15, and second 5 gives seconds "05".
        if (second)
            fields["timestamp"] = {{"timestampValue", "2024-01-01T00:" + std::to_string(10 + *second / 60) +
                                                          ":" + (*second % 60 < 10 ? "0" : "") +
                                                          std::to_string(*second % 60) + "Z"}};
        writes.push_back(
            {{"update", {{"name", store.documentName("events/" + uniqueId("e"))}, {"fields", fields}}}});
    };
    // writes holds phoneUser's 505 timed events at indexes 0 to 504, then the other user's event
    // at 505 and an untimed one at 506.
    for (int second = 0; second < 505; ++second)
        event(phoneUser, second);
    event(uniqueId("other"), 600);
    event(phoneUser, std::nullopt);
    store.commit(writes);

    Recorder recorder;
    auto listener = listen(recorder, phoneUser);
    ASSERT_TRUE(waitFor([&] { return recorder.count() >= 1; }));
    const std::vector<std::string> ids = recorder.ids(0);
    // 505 timed events and a limit of 500 leave out exactly the 5 oldest.
    EXPECT_EQ(ids.size(), 500u);
    EXPECT_EQ(ids, backendIds(phoneUser));
    // Newest first: the last event written (second 504) leads, and the five oldest are left out.
    EXPECT_EQ(ids.front(), writes[504]["update"]["name"].get<std::string>().substr(
                               writes[504]["update"]["name"].get<std::string>().rfind('/') + 1));
    // An id is the last path segment of a document name.
    for (int oldest = 0; oldest < 5; ++oldest) {
        const std::string name = writes[oldest]["update"]["name"];
        EXPECT_EQ(std::count(ids.begin(), ids.end(), name.substr(name.rfind('/') + 1)), 0);
    }
    const std::string other = writes[505]["update"]["name"], untimed = writes[506]["update"]["name"];
    EXPECT_EQ(std::count(ids.begin(), ids.end(), other.substr(other.rfind('/') + 1)), 0);
    // The event without a timestamp is expected to be absent from a query ordered by timestamp.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), untimed.substr(untimed.rfind('/') + 1)), 0);
}

TEST_F(NativeClientTest, FollowsWritesChangesAndDeletesAndStaysQuietOtherwise) {
    // Written before listening, so the first snapshot holds it alone.
    const std::string older = writeEvent(phoneUser, 1);
    Recorder recorder;
    auto listener = listen(recorder, phoneUser);
    ASSERT_TRUE(waitFor([&] { return recorder.count() == 1; }));
    EXPECT_EQ(recorder.ids(0), std::vector<std::string>{older});

    const std::string newer = writeEvent(phoneUser, 2);
    ASSERT_TRUE(waitFor([&] { return recorder.count() == 2; }));
    EXPECT_EQ(recorder.ids(1), (std::vector<std::string>{newer, older}));

    tw::localbackend::Fields title;
    title.setText("title", "changed");
    // A change that keeps the order must still bring a new snapshot.
    phone().changeEvent(newer, title);
    ASSERT_TRUE(waitFor([&] { return recorder.count() == 3; }));
    EXPECT_EQ(recorder.ids(2), (std::vector<std::string>{newer, older}));

    phone().deleteEvent(older);
    ASSERT_TRUE(waitFor([&] { return recorder.count() == 4; }));
    EXPECT_EQ(recorder.ids(3), std::vector<std::string>{newer});

    // Ten more probes with nothing changed: no snapshot, and no full read.
    const int probes = storeProxy.requests(":runAggregationQuery");
    // Reads billed before the probes, to bound what the quiet period costs.
    const std::uint64_t reads = app->store().billedReads();
    // Waits for ten more change probes, as the store proxy counts them.
    ASSERT_TRUE(waitFor([&] { return storeProxy.requests(":runAggregationQuery") >= probes + 10; }));
    EXPECT_EQ(recorder.count(), 4u);
    const int madeProbes = storeProxy.requests(":runAggregationQuery") - probes;
    // Allows at most two billed reads per probe plus two, so no full re-read of the result fits:
    // 10 probes allow 22.
    EXPECT_LE(app->store().billedReads() - reads, static_cast<std::uint64_t>(2 * (madeProbes + 1)));
    EXPECT_TRUE(recorder.errors().empty());
}

TEST_F(NativeClientTest, AQueryOfAnUnpairedUserEndsInPermissionDenied) {
    Recorder recorder;
    auto listener = listen(recorder, uniqueId("stranger"));
    // The listener ends on this error rather than retrying.
    ASSERT_TRUE(waitFor([&] { return listener->finished(); }));
    EXPECT_EQ(recorder.errors(), std::vector<std::string>{"permission-denied"});
    EXPECT_EQ(recorder.count(), 0u);
}

// Each fault, then a write after it: the list is the backend's and nothing is lost.
enum class Fault { DownAtStart, BurstOfFailures, SlowAnswers, ConnectionLost, RefusedAtStart };

class NativeClientFaultTest : public NativeClientTest, public ::testing::WithParamInterface<Fault> {
protected:
    // The listener's retries were spaced by a growing back-off: the n-th wait at least half of
    // initial × 2^(n-1), capped at the maximum (the jitter draws between half and all of it).
    static void expectBackoff(const std::vector<std::chrono::steady_clock::time_point>& attempts,
                              const char* what) {
        // testSettings gives the same timing for any folder, so an empty path is enough here.
        const native::ListenerTiming timing = testSettings({}).timing;
        std::string gaps;
        std::chrono::milliseconds wait = timing.backoffInitial;
        // With the test timing the waits are 20, 40, 80, 160 ms, then 200 ms from there on. Each
        // gap must therefore be at least 10, 20, 40, 80, then 100 ms.
        for (std::size_t n = 1; n < attempts.size(); ++n, wait = std::min(2 * wait, timing.backoffMax)) {
            const auto gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(attempts[n] - attempts[n - 1]);
            const std::chrono::milliseconds least = wait / 2;
            EXPECT_GE(gap, least) << what << " attempt " << n + 1;
            gaps += (gaps.empty() ? "" : " ") + std::to_string(gap.count());
        }
        // Printed for inspection only; the numbers are not asserted.
        std::cout << what << ": " << attempts.size() << " refused attempts, waits between them (ms): " << gaps
                  << "\n";
    }
};

TEST_P(NativeClientFaultTest, RecoversWithTheBackendsResult) {
    // The event from before the fault. The second write, after recovery, checks that nothing is
    // missed.
    writeEvent(phoneUser, 1);
    Recorder recorder;
    std::unique_ptr<native::QueryListener> listener;
    switch (GetParam()) {
    case Fault::RefusedAtStart:
        // A restart with the kept user while nothing listens on either emulator's address: every
        // connection is refused. Authentication comes up first, then the document store.
        app.reset();
        authProxy.stopListening();
        storeProxy.stopListening();
        app = makeApp();
        // The user comes from the state folder and needs no connection.
        ASSERT_TRUE(app->auth().currentUid().has_value());
        listener = listen(recorder, phoneUser);
        // The kept user's first token is a renewal: refused, retried.
        ASSERT_TRUE(waitFor([&] { return authProxy.refusedAttempts().size() >= 6; }));
        EXPECT_TRUE(storeProxy.refusedAttempts().empty()); // nothing to ask it without a token
        // Once authentication answers, the listener gets its token and moves on to the store,
        // which still refuses.
        authProxy.startListening();
        ASSERT_TRUE(waitFor([&] { return storeProxy.refusedAttempts().size() >= 6; }));
        // Refused attempts never reach the proxy, so the one /token request it counts is the
        // renewal that succeeded.
        EXPECT_EQ(authProxy.requests("/token"), 1);
        EXPECT_EQ(recorder.count(), 0u);
        EXPECT_FALSE(listener->finished());
        storeProxy.startListening();
        // Called after both proxies listen again, when refusedAttempts returns the lists frozen at
        // startListening.
        expectBackoff(authProxy.refusedAttempts(), "authentication");
        expectBackoff(storeProxy.refusedAttempts(), "document store");
        break;
    case Fault::DownAtStart:
        // Every connection accepted, then reset at once.
        storeProxy.setDown(true);
        listener = listen(recorder, phoneUser);
        // Four reset connections show that the listener kept retrying while the store was down.
        ASSERT_TRUE(waitFor([&] { return storeProxy.paths().size() >= 4; }));
        EXPECT_EQ(recorder.count(), 0u);
        storeProxy.setDown(false);
        break;
    case Fault::BurstOfFailures:
        storeProxy.failNext(8);
        listener = listen(recorder, phoneUser);
        break;
    case Fault::SlowAnswers:
        // One answer slower than the request time-out, which is given up and retried; one slow but
        // in time.
        app.reset();
        // The app reads requestTimeout only when it is built, hence the reset and the rebuild.
        requestTimeout = std::chrono::milliseconds(400);
        app = makeApp();
        // 1200 ms is past the 400 ms time-out, so that request is given up and retried.
        storeProxy.delayNext(1, std::chrono::milliseconds(1200));
        listener = listen(recorder, phoneUser);
        ASSERT_TRUE(waitFor([&] { return recorder.count() >= 1; }));
        // 150 ms stays within the time-out, so these later answers are slow but not failed.
        storeProxy.delayNext(2, std::chrono::milliseconds(150));
        break;
    case Fault::ConnectionLost:
        // The first three answers arrive half sent and then reset.
        storeProxy.cutNext(3);
        listener = listen(recorder, phoneUser);
        break;
    }
    // After each fault, the listener must show what the backend holds, with no error delivered.
    EXPECT_TRUE(showsTheBackend(recorder));
    writeEvent(phoneUser, 2);
    EXPECT_TRUE(showsTheBackend(recorder));
    EXPECT_TRUE(recorder.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, NativeClientFaultTest,
                         ::testing::Values(Fault::DownAtStart, Fault::BurstOfFailures, Fault::SlowAnswers,
                                           Fault::ConnectionLost, Fault::RefusedAtStart));

TEST_F(NativeClientTest, ServesTheCacheFirstAndDropsADamagedOne) {
    writeEvent(phoneUser, 1);
    {
        Recorder first;
        auto listener = listen(first, phoneUser);
        // Leaves this user's result in the cache for the next listener.
        ASSERT_TRUE(showsTheBackend(first));
    }
    // The cached result comes first; the server's equals it, so nothing follows.
    {
        Recorder second;
        auto listener = listen(second, phoneUser);
        ASSERT_TRUE(waitFor([&] { return second.count() >= 1; }));
        // The cached snapshot comes first.
        EXPECT_TRUE(second.fromCache(0));
        EXPECT_EQ(second.ids(0), backendIds(phoneUser));
        const int probes = storeProxy.requests(":runAggregationQuery");
        ASSERT_TRUE(waitFor([&] { return storeProxy.requests(":runAggregationQuery") >= probes + 3; }));
        // The server's result equals the cached one, so even after three probes there is still
        // only one snapshot.
        EXPECT_EQ(second.count(), 1u);
    }
    // Finds the cache file the app uses for this user and this query.
    native::QueryCache cache(folder.path());
    const auto file = cache.fileFor(*app->auth().currentUid(), toStructuredQuery(eventsOf(phoneUser)));
    ASSERT_TRUE(std::filesystem::exists(file));
    // Truncated JSON, which makes the cache unreadable.
    std::ofstream(file, std::ios::trunc) << "{\"version\":1,\"documents\":[{\"garbage";
    ::testing::internal::CaptureStderr();
    Recorder third;
    auto listener = listen(third, phoneUser);
    ASSERT_TRUE(showsTheBackend(third));
    listener.reset();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The damaged cache is not served, so the first snapshot is the server's.
    EXPECT_FALSE(third.fromCache(0));
    EXPECT_NE(errors.find("dropped the cached result"), std::string::npos) << errors;
}

TEST_F(NativeClientTest, ADamagedStoredUserIsDroppedAndNothingOfItShown) {
    writeEvent(phoneUser, 1);
    {
        Recorder recorder;
        auto listener = listen(recorder, phoneUser);
        ASSERT_TRUE(showsTheBackend(recorder)); // leaves a cached result for this user
    }
    app.reset();
    // Unfinished JSON in the stored user file.
    std::ofstream(folder.path() / "user.json", std::ios::trunc) << "{\"version\":1,\"uid\":";
    ::testing::internal::CaptureStderr();
    app = makeApp();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("dropped the stored user"), std::string::npos) << errors;
    EXPECT_FALSE(app->auth().currentUid().has_value());
    // The damaged file is removed, not just ignored.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "user.json"));

    // Without a user nothing is shown, not even the old user's cached result; a new user works.
    Recorder stranger;
    auto listener = listen(stranger, phoneUser);
    // Ends with a single error and no snapshot.
    ASSERT_TRUE(waitFor([&] { return listener->finished(); }));
    EXPECT_EQ(stranger.count(), 0u);
    EXPECT_EQ(stranger.errors(), std::vector<std::string>{"permission-denied"});

    // A fresh anonymous user must be paired again before its query is allowed.
    app->auth().signInAnonymously();
    pair(*app->auth().idToken(), phoneUser);
    Recorder recovered;
    auto again = listen(recovered, phoneUser);
    ASSERT_TRUE(showsTheBackend(recovered));
    // The old user's cache is not offered to the new user.
    EXPECT_FALSE(recovered.fromCache(0));
}

TEST_F(NativeClientTest, TheRefreshTokenIsInClearNowhereButTheUsersOwnFile) {
    ::testing::internal::CaptureStderr();
    writeEvent(phoneUser, 1);
    // 4000 s is past the one-hour token life that the renewal test uses, so this idToken() goes
    // through a renewal while stderr is captured.
    clockOffset = std::chrono::seconds(4000);
    app->auth().idToken();
    {
        Recorder recorder;
        auto listener = listen(recorder, phoneUser);
        ASSERT_TRUE(showsTheBackend(recorder));
    }
    const std::string output = ::testing::internal::GetCapturedStderr();
    const nlohmann::json kept = nlohmann::json::parse(*native::files::readFile(folder.path() / "user.json"));
    // The refresh token as kept in user.json. It must appear nowhere in the captured output.
    const std::string token = kept.at("refreshToken");
    ASSERT_GT(token.size(), 8u);
    EXPECT_EQ(output.find(token), std::string::npos);

    // Every directory under the state folder must be 0700 and every file 0600, and no file except
    // user.json may hold the token.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        if (entry.is_directory()) {
            EXPECT_EQ(info.st_mode & 0777, 0700u) << entry.path();
            continue;
        }
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
        if (entry.path().filename() != "user.json") {
            EXPECT_EQ(native::files::readFile(entry.path())->find(token), std::string::npos) << entry.path();
        }
    }
    struct stat root {};
    ASSERT_EQ(::stat(folder.path().c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 0777, 0700u);
}

} // namespace
} // namespace tw::backend
