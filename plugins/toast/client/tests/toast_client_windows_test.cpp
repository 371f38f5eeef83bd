// The client against the real toast_service.dll, under Wine on a virtual display.
#include "show_outcomes.h"
#include "tw/toast/toast_client.h"

#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>
// clang-format on

namespace {

using tw::toast::ToastError;

const tw::toast::Identity identity{"Tidewink", "com.example.tidewinkdesk",
                                   "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt};

// Runs against the real library on Windows: initialize must answer yes, and both toasts must
// report success in call order.
TEST(ToastServiceDll, InitialiseAnswersYesAndToastsReachTheNotificationAreaInOrder) {
    tw::toast::ToastClient client;
    ASSERT_TRUE(client.initialize(identity));

    // Twenty repeats make a title of 380 characters with non-ASCII letters, and no body.
    std::string longTitle;
    for (int i = 0; i < 20; ++i)
        longTitle += "Übergrößenänderung ";
    ShowOutcomes outcomes;
    // The second waits for the first balloon's turn to end: up to ten seconds here.
    client.show({1, "Neues Ereignis: Grüße", "Käse, Öl und Müsli für Jürgen"}, outcomes.record(0));
    client.show({2, longTitle, std::nullopt}, outcomes.record(1));
    // ShowOutcomes waits up to 30 seconds, which leaves room for the second toast's wait.
    ASSERT_TRUE(outcomes.waitFor(2));

    EXPECT_THAT(outcomes.tags, testing::ElementsAre(0, 1));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(outcomes.message(i), "") << i;
        // Completions come from the library's thread.
        EXPECT_NE(outcomes.threads[i], std::this_thread::get_id());
    }
}

// Three shows in a row, and no pause, just before shutdown: only the first toast has been handed
// over when the client ends.
TEST(ToastServiceDll, ToastsNotHandedOverAtShutdownFail) {
    ShowOutcomes outcomes;
    {
        tw::toast::ToastClient client;
        ASSERT_TRUE(client.initialize(identity));
        for (int i = 0; i < 3; ++i)
            client.show({i, "Ereignis " + std::to_string(i), "Grüße"}, outcomes.record(i));
    }
    ASSERT_THAT(outcomes.tags, testing::ElementsAre(0, 1, 2));
    EXPECT_EQ(outcomes.message(0), "");
    // The later two fail with the library's shutdown text.
    EXPECT_EQ(outcomes.message(1), "The toast service shut down before the toast was shown");
    EXPECT_EQ(outcomes.message(2), "The toast service shut down before the toast was shown");
}

TEST(ToastServiceDll, AShowBeforeInitialiseFails) {
    tw::toast::ToastClient client;
    // A declined identity loads the library but leaves the service uninitialised.
    auto bad = identity;
    bad.activatorGuid = "not a guid";
    // A no still loads the library, so the show below is rejected by the library itself.
    EXPECT_FALSE(client.initialize(bad));

    ShowOutcomes outcomes;
    client.show({1, "Grüße", "Hallo"}, outcomes.record(0));
    ASSERT_TRUE(outcomes.waitFor(1));
    EXPECT_EQ(outcomes.message(0), "The toast service is not initialised");
    EXPECT_EQ(outcomes.kind(0), ToastError::Kind::NotInitialized);
}

TEST(ToastServiceDll, TheLibraryIsFoundOnlyByItsOwnName) {
    // The name is used as given, and no other library is tried in its place.
    tw::toast::ToastClient client("toast_service_missing");
    try {
        client.initialize(identity);
        ADD_FAILURE() << "a missing library was loaded";
    } catch (const ToastError& error) {
        EXPECT_EQ(error.kind(), ToastError::Kind::Unavailable);
        // The error names the file it tried, with the .dll suffix added.
        EXPECT_THAT(error.what(), testing::HasSubstr("toast_service_missing.dll could not be loaded"));
    }
}

TEST(ToastServiceDll, InitialisingSetsTheProcesssApplicationUserModelId) {
    tw::toast::ToastClient client;
    ASSERT_TRUE(client.initialize(identity));
    PWSTR id = nullptr;
    HRESULT result = GetCurrentProcessExplicitAppUserModelID(&id);
    // When the system does not implement the query, the test is skipped rather than failed.
    if (result == E_NOTIMPL)
        GTEST_SKIP() << "this system does not report the id";
    ASSERT_EQ(result, S_OK);
    EXPECT_STREQ(id, L"com.example.tidewinkdesk");
    // The id string is allocated by the call and freed here with CoTaskMemFree.
    CoTaskMemFree(id);
}

} // namespace
