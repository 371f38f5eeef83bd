/*
 * Tests the asynchronous Preferences front. obtain resolves to one shared store, opened from the
 * folder that reopenPreferences sets. Writes complete on the UI thread in call order, each failure
 * comes back through its own future, and a failed opening is retried at the next call. The fixture
 * aims the store at a fresh TempFolder for each test and resets it afterwards; settle drives the
 * headless UI loop until a future is ready.
 */
#include "async_test_support.h"
#include "temp_folder.h"
#include "tw/async.h"
#include "tw/key_value_store.h"
#include "tw/preferences.h"
#include "tw/preferences_testing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using tw::Future;
using tw::Preferences;

class PreferencesTest : public tw::testing::AsyncTest {
protected:
    PreferencesTest() { tw::testing::reopenPreferences(folder.path()); }
    ~PreferencesTest() override { tw::testing::reopenPreferences(std::nullopt); }

    std::filesystem::path file() const { return folder.path() / "preferences.json"; }

    // Runs the UI thread until `future` completes; false when it does not within the bound.
    template <class T>
    bool settle(Future<T>& future) {
        return headless.runUntil([&] { return future.isReady(); });
    }

    Preferences& obtain() {
        Future<std::reference_wrapper<Preferences>> opening = Preferences::obtain();
        EXPECT_TRUE(settle(opening));
        return opening.get();
    }

    nlohmann::json onDisk() const { return nlohmann::json::parse(TempFolder::read(file())); }

    TempFolder folder;
};

TEST_F(PreferencesTest, ObtainGivesTheSameStoreEveryTimeWithWhatTheFileHeld) {
    TempFolder::write(file(), R"({"tidewink.win.pairedUserId": "u-1"})");
    Preferences& first = obtain();
    EXPECT_EQ(first.getString("tidewink.win.pairedUserId"), "u-1");
    EXPECT_EQ(first.getString("absent"), std::nullopt);
    EXPECT_EQ(first.file(), file());
    EXPECT_EQ(&obtain(), &first);
}

TEST_F(PreferencesTest, CallsThatComeBeforeTheStoreIsOpenGetTheSameStore) {
    // Both calls are made before the UI loop runs, so neither finds an open store; they must still
    // resolve to the same object.
    auto a = Preferences::obtain();
    auto b = Preferences::obtain();
    ASSERT_TRUE(settle(a) && settle(b));
    EXPECT_EQ(&a.get().get(), &b.get().get());
}

TEST_F(PreferencesTest, WritesLandInCallOrderAndCompleteOnTheUiThreadInThatOrder) {
    Preferences& store = obtain();
    std::vector<int> completed;
    // Each coroutine records its index only after its write's future resumes it, so completed
    // shows the order in which the futures finished.
    auto write = [&](int i) -> Future<void> {
        co_await store.setString("k", std::to_string(i));
        completed.push_back(i);
    };
    std::vector<Future<void>> writes;
    for (int i = 0; i < 20; ++i)
        writes.push_back(write(i));
    // Queued after the twenty writes. The file must end with k as "19" and last set, with no other
    // key.
    auto removal = store.remove("other");
    auto last = store.setString("last", "x");
    ASSERT_TRUE(settle(last));
    ASSERT_TRUE(headless.runUntil([&] { return completed.size() == 20; }));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(completed, expected);
    EXPECT_EQ(store.getString("k"), "19");
    EXPECT_EQ(onDisk(), (nlohmann::json{{"k", "19"}, {"last", "x"}}));

    auto gone = store.remove("k");
    ASSERT_TRUE(settle(gone));
    // get() rethrows if the removal failed, so this checks that it succeeded.
    gone.get();
    EXPECT_EQ(store.getString("k"), std::nullopt);
    EXPECT_EQ(onDisk(), (nlohmann::json{{"last", "x"}}));
}

TEST_F(PreferencesTest, AFailingWriteFailsItsFutureAndKeepsTheOldValue) {
    TempFolder::write(file(), R"({"k": "old"})");
    Preferences& store = obtain();
    // A folder in the file's place: the rename over it fails.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "blocker");

    // This write and the removal below must each fail through their own future, while memory keeps
    // the old value.
    auto write = store.setString("k", "new");
    ASSERT_TRUE(settle(write));
    EXPECT_THROW(write.get(), tw::KeyValueStoreError);
    auto removal = store.remove("k");
    ASSERT_TRUE(settle(removal));
    EXPECT_THROW(removal.get(), tw::KeyValueStoreError);
    EXPECT_EQ(store.getString("k"), "old");
    // Errors that a caller took from the future must not also land in the uncaught list.
    EXPECT_THAT(uncaught, testing::IsEmpty()) << "observed errors are not reported";
}

TEST_F(PreferencesTest, AFailedOpeningFailsAndIsTriedAgainAtTheNextCall) {
    // A folder where the store's folder should be: nothing can be read there.
    auto inner = folder.path() / "inner";
    std::filesystem::create_directories(inner / "preferences.json");
    tw::testing::reopenPreferences(inner);

    auto failed = Preferences::obtain();
    ASSERT_TRUE(settle(failed));
    EXPECT_THROW(failed.get(), tw::KeyValueStoreError);

    // Once the cause is gone, the next obtain opens the store afresh instead of repeating the
    // failed result.
    std::filesystem::remove_all(inner / "preferences.json");
    TempFolder::write(inner / "preferences.json", R"({"k": "v"})");
    EXPECT_EQ(obtain().getString("k"), "v");
}

TEST_F(PreferencesTest, ABrokenFileIsMovedAsideAndTheStoreStartsEmpty) {
    TempFolder::write(file(), "{not json");
    Preferences& store = obtain();
    EXPECT_EQ(store.getString("tidewink.win.pairedUserId"), std::nullopt);
    auto kept = file();
    kept += ".corrupt-1";
    EXPECT_EQ(TempFolder::read(kept), "{not json");
}

} // namespace
