/*
 * Tests ToastClient against the library that the Standin fixture controls. Standin can pause the
 * library's thread, refuse toasts or answer no, and records each toast it receives. ShowOutcomes
 * records the order, thread and error of each completion. Together they check the hand-over order,
 * what happens on failure, and the loading errors.
 */
#include "show_outcomes.h"
#include "tw/toast/standin.h"
#include "tw/toast/toast_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using testing::HasSubstr;
using tw::toast::ToastError;

// An identity that initialize answers yes, with no icon path.
const tw::toast::Identity identity{"Tidewink", "com.example.tidewinkdesk",
                                   "0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt};

using tw::toast::testing::Standin;
using tw::toast::testing::text;

// Each test builds its own clients inside the test body, so these clients go before `outcomes` and
// `standin`.
class ToastClientTest : public testing::Test {
protected:
    Standin standin;
    ShowOutcomes outcomes;
};

TEST_F(ToastClientTest, ToastsAreHandedOverInCallOrderWithoutBlockingTheCaller) {
    tw::toast::ToastClient client;
    ASSERT_TRUE(client.initialize(identity));

    ToastServiceIdentity seen{};
    // identityOf gives the identity exactly as the library received it, so each field is checked
    // after crossing the C ABI.
    ASSERT_TRUE(standin.identityOf(&seen));
    EXPECT_EQ(text(seen.display_name), "Tidewink");
    EXPECT_EQ(text(seen.app_user_model_id), "com.example.tidewinkdesk");
    EXPECT_EQ(text(seen.activator_guid), "0f8fad5b-d9cb-469f-a165-70867728950e");
    // A nullopt icon path must arrive as a null pointer.
    EXPECT_EQ(seen.icon_path, nullptr);

    // Edge cases that must arrive unchanged: the smallest int id (written as -2147483647 - 1
    // because 2147483648 does not fit an int), an empty title, no body, a repeated id and
    // non-ASCII text.
    const std::vector<tw::toast::Toast> toasts = {
        {1, "Neuer Push", "Grüße aus Köln"},
        {-2147483647 - 1, "", "an empty title"},
        {7, "title alone", std::nullopt},
        {7, "same id again", "ÄÖÜ äöü ß €"},
    };
    // While the library's thread is held, show must still return at once.
    standin.setPaused(1);
    for (size_t i = 0; i < toasts.size(); ++i)
        client.show(toasts[i], outcomes.record(static_cast<int>(i)));
    // No completion yet shows that each show returned without waiting for the paused library.
    EXPECT_EQ(outcomes.size(), 0u);
    standin.setPaused(0);
    ASSERT_TRUE(standin.waitFor(toasts.size(), 10000));
    ASSERT_TRUE(outcomes.waitFor(toasts.size()));

    ASSERT_EQ(standin.count(), toasts.size());
    for (size_t i = 0; i < toasts.size(); ++i)
        EXPECT_EQ(standin.toast(i),
                  (tw::toast::testing::RecordedToast{toasts[i].id, toasts[i].title, toasts[i].body}));
    // Completions arrive in call order.
    EXPECT_THAT(outcomes.tags, testing::ElementsAre(0, 1, 2, 3));
    for (size_t i = 0; i < toasts.size(); ++i) {
        EXPECT_EQ(outcomes.errors[i], nullptr);
        // Every completion ran on the library's thread, not the test's.
        EXPECT_NE(outcomes.threads[i], std::this_thread::get_id());
    }
}

// After a no the library is loaded, so the library itself rejects the show; this happens at once
// on the caller's thread, and nothing is recorded.
TEST_F(ToastClientTest, AServiceThatAnsweredNoFailsEveryShow) {
    standin.setAnswer(0);
    tw::toast::ToastClient client;
    EXPECT_FALSE(client.initialize(identity));
    client.show({1, "t", "b"}, outcomes.record(0));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.kind(0), ToastError::Kind::NotInitialized);
    EXPECT_EQ(outcomes.threads[0], std::this_thread::get_id());
    EXPECT_EQ(standin.count(), 0u);
}

TEST_F(ToastClientTest, AShowBeforeInitialiseFails) {
    tw::toast::ToastClient client;
    client.show({1, "t", std::nullopt}, outcomes.record(0));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.kind(0), ToastError::Kind::NotInitialized);
    // No library is loaded, so the failure comes from the client, with its own text.
    EXPECT_EQ(outcomes.message(0), "The toast service is not initialised");
}

TEST_F(ToastClientTest, ARefusedToastFailsWithTheLibrarysText) {
    tw::toast::ToastClient client;
    ASSERT_TRUE(client.initialize(identity));
    standin.setRefuse(1);
    client.show({1, "t", "b"}, outcomes.record(0));
    ASSERT_TRUE(standin.waitFor(1, 10000));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.kind(0), ToastError::Kind::Refused);
    // The library's text reaches the ToastError unchanged.
    EXPECT_EQ(outcomes.message(0), "The stand-in was told to refuse toasts");
    EXPECT_EQ(standin.count(), 0u);
}

TEST_F(ToastClientTest, TextsThatAreNotUtf8AreRejected) {
    tw::toast::ToastClient client;
    ASSERT_TRUE(client.initialize(identity));
    // Both are rejected during the show call itself: the completions are counted without any wait.
    client.show({1, "bad \xc3", std::nullopt}, outcomes.record(0));
    client.show({2, "ok", "bad \xed\xa0\x80"}, outcomes.record(1));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes.kind(0), ToastError::Kind::InvalidArgument);
    EXPECT_EQ(outcomes.kind(1), ToastError::Kind::InvalidArgument);
}

TEST_F(ToastClientTest, AnIdentityOfTheWrongFormIsAnsweredNo) {
    // Copies the good identity and applies one change to it.
    auto with = [](auto change) {
        auto copy = identity;
        change(copy);
        return copy;
    };
    // Each case differs from the good identity in one field: an empty display name, a space in the
    // id, an id of 129 characters, and a GUID in capitals, in braces or one digit short.
    const tw::toast::Identity cases[] = {
        with([](auto& i) { i.displayName.clear(); }),
        with([](auto& i) { i.appUserModelId = "com.example tidewinkdesk"; }),
        with([](auto& i) { i.appUserModelId = std::string(129, 'a'); }),
        with([](auto& i) { i.activatorGuid = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }),
        with([](auto& i) { i.activatorGuid = "{0f8fad5b-d9cb-469f-a165-70867728950e}"; }),
        with([](auto& i) { i.activatorGuid = "0f8fad5b-d9cb-469f-a165-70867728950"; }),
    };
    tw::toast::ToastClient client;
    for (const auto& bad : cases)
        EXPECT_FALSE(client.initialize(bad)) << bad.appUserModelId << " " << bad.activatorGuid;
    // The same client still answers yes after six noes.
    EXPECT_TRUE(client.initialize(identity));
}

TEST_F(ToastClientTest, ToastsStillQueuedWhenTheClientEndsFail) {
    {
        tw::toast::ToastClient client;
        ASSERT_TRUE(client.initialize(identity));
        standin.setPaused(1);
        for (int i = 0; i < 3; ++i)
            client.show({i, "t", std::nullopt}, outcomes.record(i));
    }
    // The failures arrive before the client's destructor returns, in call order, with no wait
    // needed.
    ASSERT_THAT(outcomes.tags, testing::ElementsAre(0, 1, 2));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcomes.kind(i), ToastError::Kind::Refused);
        EXPECT_EQ(outcomes.message(i), "The toast service shut down before the toast was shown");
    }
    EXPECT_EQ(standin.count(), 0u);
}

// Each case needs a client of its own, because a failed load leaves nothing to reuse.
TEST(ToastClientLoading, AMissingOrUnfitLibraryIsAnErrorAtInitialise) {
    struct Case {
        std::string library;
        std::string text;
    };
    const Case cases[] = {
        {"no_such_toast_library",
         "The toast service library libno_such_toast_library.so could not be loaded"},
        {"toast_service_incomplete", "The toast service library libtoast_service_incomplete.so has no entry "
                                     "point toast_service_initialize"},
        {"toast_service_newer", "The toast service library libtoast_service_newer.so speaks version 2, this "
                                "program version 1"},
    };
    for (const auto& c : cases) {
        tw::toast::ToastClient client(c.library);
        try {
            client.initialize(identity);
            ADD_FAILURE() << c.library << " was loaded";
        } catch (const ToastError& error) {
            EXPECT_EQ(error.kind(), ToastError::Kind::Unavailable);
            // All three failures are Unavailable; only the text tells them apart.
            EXPECT_THAT(error.what(), HasSubstr(c.text));
        }
    }
}

} // namespace
