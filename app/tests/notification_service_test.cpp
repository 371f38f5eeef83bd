#include "app_test_support.h"
#include "services/notification_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

namespace {

using tidewink::NotificationService;
using tidewink::testing::event;
using tw::toast::testing::RecordedToast;
using tw::toast::testing::text;

struct NotificationServiceTest : tidewink::testing::AppTest {
    // An ASSERT in this helper returns only from the helper, but gtest still marks the test as
    // failed.
    void initialize() {
        auto done = notifications.initialize();
        ASSERT_TRUE(settle(done));
        done.get();
    }

    NotificationService notifications;
};

TEST_F(NotificationServiceTest, HandsTheToastServiceTheAppsIdentity) {
    initialize();
    // Zero-initialised so unset fields stay null; identityOf fills it and must report that an
    // identity was seen.
    ToastServiceIdentity seen{};
    ASSERT_TRUE(standin.identityOf(&seen));
    EXPECT_EQ(text(seen.display_name), "Tidewink");
    // The app user model id must be dot-separated lowercase segments ending in "tidewinkdesk", and
    // the activator must be a lowercase GUID. No icon path is given.
    EXPECT_TRUE(std::regex_match(text(seen.app_user_model_id), std::regex(R"(([a-z0-9-]+\.)+tidewinkdesk)")))
        << text(seen.app_user_model_id);
    EXPECT_TRUE(std::regex_match(text(seen.activator_guid),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << text(seen.activator_guid);
    EXPECT_EQ(seen.icon_path, nullptr);
}

TEST_F(NotificationServiceTest, OneToastPerEventInCallOrderWithTheTitleAndABodyOnlyWhenThereIsOne) {
    initialize();
    const tidewink::HookEvent sent[] = {
        event("e1", "Deploy done", "main is green"),
        event("e2", "Title alone", ""),
        event("e3", "", "a body under an empty title"),
        event("e1", "the same id again", "Grüße aus Köln"),
    };
    standin.setPaused(1);
    for (const auto& e : sent)
        tw::unawaited(notifications.send(e));
    standin.setPaused(0);
    const std::int32_t e1 = NotificationService::toastId("e1");
    // The repeated id "e1" gives the same toast id twice, and both toasts are shown. An empty body
    // becomes no body, while an empty title stays "".
    EXPECT_THAT(toastsSoFar(),
                testing::ElementsAre(
                    RecordedToast{e1, "Deploy done", "main is green"},
                    RecordedToast{NotificationService::toastId("e2"), "Title alone", std::nullopt},
                    RecordedToast{NotificationService::toastId("e3"), "", "a body under an empty title"},
                    RecordedToast{e1, "the same id again", "Grüße aus Köln"}));
    EXPECT_THAT(uncaught, testing::IsEmpty());
}

TEST_F(NotificationServiceTest, TheToastIdIsTheFnv1aHashOfTheIdsUtf8BytesAsASigned32BitNumber) {
    // Reference values of 32-bit FNV-1a, so the ids stay the same across runs, builds and platforms.
    EXPECT_EQ(NotificationService::toastId(""), static_cast<std::int32_t>(0x811c9dc5u));
    EXPECT_EQ(NotificationService::toastId("a"), static_cast<std::int32_t>(0xe40c292cu));
    EXPECT_EQ(NotificationService::toastId("foobar"), static_cast<std::int32_t>(0xbf9cf968u));
    EXPECT_EQ(NotificationService::toastId("foobar"), -1080231576);
    // The hash runs over UTF-8 bytes, so "ü", with its two bytes, differs from "u".
    EXPECT_NE(NotificationService::toastId("ü"), NotificationService::toastId("u"));
}

TEST_F(NotificationServiceTest, BeforeInitialisationEventsAreDroppedAndNeverShownLater) {
    // A send before initialise settles without error but records nothing, and the later initialise
    // does not replay it.
    auto early = notifications.send(event("early", "t", "b"));
    ASSERT_TRUE(settle(early));
    early.get();
    initialize();
    auto later = notifications.send(event("later", "t", ""));
    ASSERT_TRUE(settle(later));
    EXPECT_THAT(toastsSoFar(), testing::ElementsAre(
                                   RecordedToast{NotificationService::toastId("later"), "t", std::nullopt}));
}

TEST_F(NotificationServiceTest, AServiceThatAnsweredNoOrRefusesToastsMakesSendSucceedSilently) {
    // An answer of 0 at initialise, and a refusal after an answer of 1, both leave sends
    // succeeding with no toast recorded and nothing uncaught.
    standin.setAnswer(0);
    initialize(); // a no is no error
    auto afterNo = notifications.send(event("a", "t", ""));
    ASSERT_TRUE(settle(afterNo));
    afterNo.get();

    standin.setAnswer(1);
    initialize();
    standin.setRefuse(1);
    auto refused = notifications.send(event("b", "t", ""));
    ASSERT_TRUE(settle(refused));
    refused.get();
    EXPECT_EQ(standin.count(), 0u);
    EXPECT_THAT(uncaught, testing::IsEmpty());
}

TEST_F(NotificationServiceTest, AnErrorOfTheToastServicePassesThroughInitialiseUnchanged) {
    // A client for a library name that does not exist: initialise fails with the toast error of
    // kind Unavailable, passed on unchanged.
    tw::toast::ToastClient missing("no_such_toast_library");
    tw::toast::Toaster toaster(missing);
    NotificationService unavailable(toaster);
    auto failed = unavailable.initialize();
    ASSERT_TRUE(settle(failed));
    try {
        failed.get();
        ADD_FAILURE() << "initialise succeeded without a library";
    } catch (const tw::toast::ToastError& error) {
        EXPECT_EQ(error.kind(), tw::toast::ToastError::Kind::Unavailable);
    }
}

} // namespace
