#pragma once

// What the app's tests share: an engine bound to the toolkit, the recording toast library, a
// preferences file of the test's own, a fresh AppState, and hook events made from documents.

#include "app_state_testing.h"
#include "async_test_support.h"
#include "models/hook_event.h"
#include "services/notification_service.h"
#include "tw/async.h"
#include "tw/preferences_testing.h"
#include "tw/toast/standin.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tidewink::testing {

inline HookEvent event(const std::string& id, const std::string& title = "", const std::string& body = "") {
    tw::backend::Map fields{{"userId", "phone-user"}, {"title", title}, {"body", body}};
    return HookEvent::fromFirestore(tw::backend::Document{id, fields});
}

// Events with these ids and the title "title <id>", in this order.
inline std::vector<HookEvent> events(const std::vector<std::string>& ids) {
    std::vector<HookEvent> list;
    for (const auto& id : ids)
        list.push_back(event(id, "title " + id));
    return list;
}

inline std::vector<std::string> idsOf(const std::vector<HookEvent>& list) {
    std::vector<std::string> ids;
    for (const auto& e : list)
        ids.push_back(e.id());
    return ids;
}

// A folder of the test's own under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("tidewink-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every toast handed over so far, once all of them have reached the stand-in: a marker toast of
// our own goes through the same queue after them and is left out. `settle` runs the UI thread
// until a Future completes.
template <class Settle>
std::vector<tw::toast::testing::RecordedToast> toastsHandedOver(const tw::toast::testing::Standin& standin,
                                                                Settle&& settle) {
    const std::int32_t marker = 0x7fff0000;
    auto flushed = tw::toast::Toaster::shared().show({marker, "flush", std::nullopt});
    settle(flushed);
    std::vector<tw::toast::testing::RecordedToast> recorded;
    for (size_t i = 0; i < standin.count(); ++i)
        if (auto toast = standin.toast(i); toast.id != marker)
            recorded.push_back(toast);
    return recorded;
}

class AppTest : public tw::testing::AsyncTest {
public:
    AppTest() {
        tw::testing::reopenPreferences(preferencesFolder());
        AppStateAccess::reset();
    }
    ~AppTest() override {
        AppStateAccess::reset();
        // Toasts still on their way complete on this engine, not after it.
        toastsSoFar();
        run();
        tw::testing::reopenPreferences(std::nullopt);
    }

    std::filesystem::path preferencesFolder() const { return scratch.path() / "preferences"; }
    std::filesystem::path preferencesFile() const { return preferencesFolder() / "preferences.json"; }

    template <class T>
    bool settle(tw::Future<T>& future) {
        return headless.runUntil([&] { return future.isReady(); });
    }

    // Every toast handed over so far.
    std::vector<tw::toast::testing::RecordedToast> toastsSoFar() {
        return toastsHandedOver(standin, [this](auto& future) { EXPECT_TRUE(settle(future)); });
    }

    static tw::toast::testing::RecordedToast toastOf(const HookEvent& e) {
        std::optional<std::string> body;
        if (!e.body().empty())
            body = e.body();
        return {NotificationService::toastId(e.id()), e.title(), body};
    }

    ScratchFolder scratch;
    tw::toast::testing::Standin standin;
};

} // namespace tidewink::testing
