#include "backend_test_support.h"
#include "tw/errors.h"
#include "tw/key_value_store.h"
#include "tw/toast/toast_client.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

namespace {

using tidewink::AppState;
using tidewink::testing::AppStateAccess;
using tidewink::testing::BackendTest;
using tidewink::testing::idsOf;
using tw::toast::testing::RecordedToast;

// Reads the stored id straight from the preferences JSON, past AppState; nullopt when the file
// cannot be opened or lacks the key. A file that is not JSON throws from parse, and a value that
// is not a string throws from get.
std::optional<std::string> storedPairing(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    auto json = nlohmann::json::parse(in);
    if (!json.contains(AppState::pairedUserIdKey))
        return std::nullopt;
    return json[std::string(AppState::pairedUserIdKey)].get<std::string>();
}

// The parent folders are created first so a test can lay down a preferences file before anything
// has made the folder; binary mode writes the content byte for byte.
void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The text a failure shows, "Exception: " and all.
template <class T>
std::string failureText(tw::Future<T>& future) {
    // get rethrows the future's failure, and what() carries the "Exception: " prefix exactly as a
    // caller would see it.
    try {
        future.get();
    } catch (const std::exception& error) {
        return error.what();
    }
    // A future that completes normally yields this text, so an expected failure that does not come
    // shows up as a mismatch.
    return "(no failure)";
}

struct AppStateTest : BackendTest {
    // The listener is added before initialize so initialize's own notification is counted: one
    // after a first start.
    void initialize() {
        countNotifications();
        await(state().initialize());
    }
    std::string issueCode() { return phone.issuePairingCode(phoneUser); }
    // Mirrors how a toast is built from an event: an empty body becomes nullopt, so the toast of
    // an event without text has no body.
    RecordedToast toastOf(const std::string& id, const std::string& title, const std::string& body = "") {
        return {tidewink::NotificationService::toastId(id), title,
                body.empty() ? std::nullopt : std::optional<std::string>(body)};
    }
};

TEST_F(AppStateTest, TheWholeRoadFromAFirstStartToARestartThatIsPairedAgain) {
    // A first start: unpaired, signed in anyway, toasts ready, one notification.
    initialize();
    EXPECT_FALSE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), std::nullopt);
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, 1);
    ASSERT_TRUE(tw::backend::Auth::instance().currentUser());
    const std::string pcUser = tw::backend::Auth::instance().currentUser()->uid();
    ToastServiceIdentity identity{};
    EXPECT_TRUE(standin.identityOf(&identity));

    // Pairing with a code the phone issued; what the account already holds comes silently.
    const std::string before1 = writeEvent("Vorher 1");
    // Both events exist before pairing, so they come in the new subscription's first list, which
    // is silent: listed, but neither toasted nor counted as unread.
    const std::string before2 = writeEvent("Vorher 2", "schon da");
    await(state().pair(issueCode()));
    EXPECT_TRUE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), phoneUser);
    EXPECT_EQ(storedPairing(preferencesFile()), phoneUser);
    // One notification from initialize and one from pair itself.
    EXPECT_EQ(notifications, 2);
    // The events reach the state after pair has completed, through the subscription, so the test
    // waits for them.
    ASSERT_TRUE(waitUntil([&] { return state().events().size() == 2; }));
    EXPECT_EQ(idsOf(state().events()), (std::vector<std::string>{before2, before1})) << "newest first";
    EXPECT_EQ(state().unreadCount(), 0);
    EXPECT_THAT(toasts(), testing::IsEmpty());

    // Events the phone writes now: one toast each, counted.
    const std::string e1 = writeEvent("Neuer Push", "Grüße aus Köln");
    ASSERT_TRUE(waitUntil([&] { return holds(e1); }));
    const std::string e2 = writeEvent("Ohne Text");
    ASSERT_TRUE(waitUntil([&] { return holds(e2); }));
    const std::string e3 = writeEvent("Dritter", "drei");
    ASSERT_TRUE(waitUntil([&] { return holds(e3); }));
    EXPECT_THAT(toasts(), testing::ElementsAre(toastOf(e1, "Neuer Push", "Grüße aus Köln"),
                                               toastOf(e2, "Ohne Text"), toastOf(e3, "Dritter", "drei")));
    EXPECT_EQ(state().unreadCount(), 3);
    // A changed event is not new.
    phone.changeEvent(e3, tw::localbackend::Fields().setText("title", "Geändert"));
    ASSERT_TRUE(waitUntil([&] { return state().events().front().title() == "Geändert"; }));
    EXPECT_EQ(toasts().size(), 3u);
    state().markAllRead();
    EXPECT_EQ(state().unreadCount(), 0);

    // A pairing error: its text reaches the caller untouched, and nothing changes.
    const auto eventsBefore = idsOf(state().events());
    // "000000" is no code the phone issued; the service refuses it and its message reaches the
    // caller unchanged.
    auto refused = state().pair("000000");
    // settle rather than await, so the failure is read by failureText instead of being thrown out
    // of get here.
    ASSERT_TRUE(settle(refused));
    EXPECT_EQ(failureText(refused), "Exception: Unbekannter Code. Bitte den Code auf dem iPhone prüfen.");
    EXPECT_EQ(state().pairedUserId(), phoneUser);
    EXPECT_EQ(idsOf(state().events()), eventsBefore);
    EXPECT_EQ(storedPairing(preferencesFile()), phoneUser);

    // Unpairing, an event meanwhile, pairing again: the new subscription's first list is silent.
    const int beforeUnpair = notifications;
    await(state().unpair());
    EXPECT_FALSE(state().isPaired());
    EXPECT_THAT(state().events(), testing::IsEmpty());
    EXPECT_EQ(storedPairing(preferencesFile()), std::nullopt);
    EXPECT_EQ(notifications, beforeUnpair + 1);
    const std::string whileUnpaired = writeEvent("Dazwischen");
    std::vector<std::vector<std::string>> lists;
    // Records the ids at each notification, so the test can see what the new subscription's first
    // list held.
    state().addListener([&] { lists.push_back(idsOf(state().events())); });
    await(state().pair(issueCode()));
    ASSERT_TRUE(waitUntil([&] { return holds(whileUnpaired); }));
    // lists[0] is pair's own notification; lists[1] the new subscription's first list. It is the
    // result as the client first has it: from its cache, which may not hold the newest event yet;
    // that one then comes with the next list, as new.
    ASSERT_GE(lists.size(), 2u);
    // Worked case: if the cached first list already held the event, it was silent, so unread stays
    // 0 and the toasts stay at the 3 from before; otherwise it comes later as new, making unread 1
    // and a fourth toast, last of all.
    const bool firstListHeldIt = std::ranges::count(lists[1], whileUnpaired) == 1;
    EXPECT_EQ(state().unreadCount(), firstListHeldIt ? 0 : 1);
    auto afterRepair = toasts();
    ASSERT_EQ(afterRepair.size(), firstListHeldIt ? 3u : 4u) << "nothing seen before is toasted again";
    if (!firstListHeldIt) {
        EXPECT_EQ(afterRepair.back(), toastOf(whileUnpaired, "Dazwischen"));
    }
    state().markAllRead();

    // A restart: paired again from the stored id, the same anonymous user, the first list silent.
    restart();
    // The restarted program has a new AppState, so counting starts again; initialize adds the
    // listener to it.
    notifications = 0;
    initialize();
    EXPECT_TRUE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), phoneUser);
    // The anonymous user kept in the backend state folder is taken up again, not signed up anew.
    EXPECT_EQ(tw::backend::Auth::instance().currentUser()->uid(), pcUser);
    ASSERT_TRUE(waitUntil([&] { return holds(whileUnpaired); }));
    // The event is listed but not counted: the first list after a restart is silent too.
    EXPECT_EQ(state().unreadCount(), 0);
    const std::string afterRestart = writeEvent("Nach dem Neustart");
    ASSERT_TRUE(waitUntil([&] { return holds(afterRestart); }));
    EXPECT_EQ(state().unreadCount(), 1);
    EXPECT_EQ(toasts().size(), afterRepair.size() + 1);
    EXPECT_EQ(toasts().back(), toastOf(afterRestart, "Nach dem Neustart"));
    EXPECT_THAT(uncaught, testing::IsEmpty());
}

TEST_F(AppStateTest, ASecondInitializeDuringTheFirstDoesNothing) {
    countNotifications();
    auto first = state().initialize();
    auto second = state().initialize();
    ASSERT_TRUE(settle(second));
    second.get();
    // The second call completed while the first was still running, so it cannot have waited for
    // the first.
    EXPECT_FALSE(first.isReady()) << "the second returned while the first still runs";
    ASSERT_TRUE(settle(first));
    first.get();
    await(state().initialize());
    // Neither the second call nor the one after completion notified again.
    EXPECT_EQ(notifications, 1);
}

TEST_F(AppStateTest, AFailingStoreWriteInPairLeavesIdAndFlagSetWithoutQueryOrNotification) {
    initialize();
    // A folder in the file's place: the replace of the file fails.
    std::filesystem::create_directories(preferencesFile() / "blocker");
    auto paired = state().pair(issueCode());
    ASSERT_TRUE(settle(paired));
    EXPECT_THROW(paired.get(), tw::KeyValueStoreError);
    // The id and the flag were set before the store write, and the failure leaves them set; it
    // stops pair before the query and the notification.
    EXPECT_TRUE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), phoneUser);
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, 1) << "only initialize's";
}

TEST_F(AppStateTest, AFailingRemovalInUnpairClearsTheStateButKeepsTheStoredIdForTheNextStart) {
    initialize();
    await(state().pair(issueCode()));
    const int before = notifications;

    // Files cannot grow past one byte: the new file cannot be written, the old one stays.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // SIGXFSZ is ignored so a write past the limit fails with an error instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &tiny);
    auto unpaired = state().unpair();
    bool settled = settle(unpaired);
    // The limit is restored before any assertion can return from the test, so later file writes
    // are not held to one byte.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(settled);
    EXPECT_THROW(unpaired.get(), tw::KeyValueStoreError);
    EXPECT_FALSE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), std::nullopt);
    EXPECT_THAT(state().events(), testing::IsEmpty());
    EXPECT_EQ(state().unreadCount(), 0);
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, before);
    // The old file still holds the id, so the next start, below, is paired again.
    EXPECT_EQ(storedPairing(preferencesFile()), phoneUser);

    restart();
    initialize();
    EXPECT_TRUE(state().isPaired());
    EXPECT_EQ(state().pairedUserId(), phoneUser);
}

TEST_F(AppStateTest, AFailingToastInitialisationEndsInitializeWithoutQueryOrNotification) {
    // A stored pairing written by hand, so the start tries to resume the subscription.
    writeFile(preferencesFile(), R"({"tidewink.win.pairedUserId": ")" + phoneUser + "\"}");
    standin.setFailInitialize(1);
    countNotifications();
    auto initialized = state().initialize();
    ASSERT_TRUE(settle(initialized));
    EXPECT_THROW(initialized.get(), tw::toast::ToastError);
    // Sign-in ran before the toast initialisation failed, and the stored id had already been read.
    EXPECT_TRUE(tw::backend::Auth::instance().currentUser()) << "the sign-in came first";
    EXPECT_TRUE(state().isPaired());
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, 0);

    standin.setFailInitialize(0);
    // Even with the toast library working now, initialize does not run again.
    await(state().initialize()); // a later call does nothing
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, 0);
}

TEST_F(AppStateTest, ACorruptPreferencesFileIsMovedAsideAndTheStartIsUnpaired) {
    writeFile(preferencesFile(), R"({"tidewink.win.pairedUserId": "cut sh)");
    initialize();
    EXPECT_FALSE(state().isPaired());
    EXPECT_FALSE(AppStateAccess::hasSubscription(state()));
    EXPECT_EQ(notifications, 1);
    auto kept = preferencesFile();
    // The unreadable file is kept under the ".corrupt-1" suffix, and no preferences file is left
    // in its place.
    kept += ".corrupt-1";
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(preferencesFile()));
}

} // namespace
