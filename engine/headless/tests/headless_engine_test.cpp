/*
 * Tests HeadlessEngine's basics through the C table. The app entry receives the table and its
 * arguments, and a task it posts runs before runApp returns. An empty argument list reaches the
 * entry as argc 0 with a null argv, and the version check refuses a newer version or a larger
 * table. The clock stays at 0 until advanceClock, and plug-in registrars are shared per name and
 * speak through the native messenger, not the app's.
 */
#include "tw/headless/headless_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using tw::headless::HeadlessEngine;

namespace {

// Static, so the entry, a plain function pointer with no captures, can record into it; the values
// persist across tests in the same process.
struct Seen {
    static inline std::vector<std::string> arguments;
    static inline bool versionOk = false;
};

TwStatus recordingMain(const TwEngineApi* api, int argc, const char* const* argv) {
    Seen::versionOk = TW_ENGINE_API_CHECK(api) == TW_STATUS_OK;
    Seen::arguments.assign(argv, argv + argc);
    // The task is only queued here, so "task ran" follows the arguments only if runApp drains the
    // queue after the entry returns.
    api->post_task(api->engine,
                   TwTask{[](void*) { Seen::arguments.push_back("task ran"); }, nullptr, nullptr}, 0);
    return TW_STATUS_OK;
}

TEST(HeadlessEngine, RunsTheAppEntryWithTheTableAndArgumentsThenItsTasks) {
    HeadlessEngine headless;
    EXPECT_EQ(headless.runApp(&recordingMain, {"--flag", "wert äöü"}), TW_STATUS_OK);
    EXPECT_TRUE(Seen::versionOk);
    EXPECT_THAT(Seen::arguments, testing::ElementsAre("--flag", "wert äöü", "task ran"));
}

TEST(HeadlessEngine, AppWithoutArgumentsGetsNullArgv) {
    HeadlessEngine headless;
    // Starts at a non-null sentinel, so the null check proves the entry wrote it; statics let the
    // captureless lambda convert to TwAppMainFn.
    static const char* const* seenArgv = reinterpret_cast<const char* const*>(1);
    static int seenArgc = -1;
    auto entry = [](const TwEngineApi*, int argc, const char* const* argv) -> TwStatus {
        seenArgc = argc;
        seenArgv = argv;
        // A failing status checks that runApp passes the entry's status through.
        return TW_STATUS_FAILED;
    };
    EXPECT_EQ(headless.runApp(entry), TW_STATUS_FAILED);
    EXPECT_EQ(seenArgc, 0);
    EXPECT_EQ(seenArgv, nullptr);
}

TEST(HeadlessEngine, TheTableRejectsAnAppBuiltForAnotherVersionOrALargerTable) {
    HeadlessEngine headless;
    const TwEngineApi* api = headless.api();
    EXPECT_EQ(TwEngineApiCheckVersion(api, TW_ENGINE_API_VERSION, sizeof(TwEngineApi)), TW_STATUS_OK);
    EXPECT_EQ(TwEngineApiCheckVersion(api, TW_ENGINE_API_VERSION + 1, sizeof(TwEngineApi)),
              TW_STATUS_VERSION_MISMATCH);
    // A table 8 bytes larger than this engine's is refused as well.
    EXPECT_EQ(TwEngineApiCheckVersion(api, TW_ENGINE_API_VERSION, sizeof(TwEngineApi) + 8),
              TW_STATUS_VERSION_MISMATCH);
    EXPECT_EQ(TwEngineApiCheckVersion(nullptr, TW_ENGINE_API_VERSION, sizeof(TwEngineApi)),
              TW_STATUS_INVALID_ARGUMENT);
}

TEST(HeadlessEngine, TheClockMovesOnlyWhenAdvanced) {
    HeadlessEngine headless;
    const TwEngineApi* api = headless.api();
    int64_t t = -1;
    ASSERT_EQ(api->now(api->engine, &t), TW_STATUS_OK);
    EXPECT_EQ(t, 0);
    headless.advanceClock(std::chrono::milliseconds(1500));
    ASSERT_EQ(api->now(api->engine, &t), TW_STATUS_OK);
    // 1500 ms reads back as 1'500'000, so api->now reports microseconds.
    EXPECT_EQ(t, 1'500'000);
}

TEST(HeadlessEngine, RegistrarsAreOnePerNameAndGiveTheNativeMessenger) {
    HeadlessEngine headless;
    TwEngine* engine = headless.engine().handle();
    TwPluginRegistrar* first = nullptr;
    TwPluginRegistrar* again = nullptr;
    TwPluginRegistrar* other = nullptr;
    ASSERT_EQ(TwEngineObtainPluginRegistrar(engine, "TrayIconPlugin", &first), TW_STATUS_OK);
    ASSERT_EQ(TwEngineObtainPluginRegistrar(engine, "TrayIconPlugin", &again), TW_STATUS_OK);
    ASSERT_EQ(TwEngineObtainPluginRegistrar(engine, "WindowControlPlugin", &other), TW_STATUS_OK);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    TwMessenger* messenger = nullptr;
    TwEngine* owner = nullptr;
    ASSERT_EQ(TwPluginRegistrarGetMessenger(first, &messenger), TW_STATUS_OK);
    ASSERT_EQ(TwPluginRegistrarGetEngine(first, &owner), TW_STATUS_OK);
    EXPECT_EQ(messenger, headless.nativeMessenger());
    EXPECT_EQ(owner, engine);
    // The registrar's messenger is the native endpoint, distinct from the table's messenger the
    // app uses.
    EXPECT_NE(messenger, headless.api()->messenger);
}

} // namespace
