/*
 * Tests KeyValueStore against real files in a TempFolder. Values must survive a reload, and
 * unknown JSON kinds must survive rewrites. A broken file is moved aside with one stderr line, and
 * crash leftovers are removed on opening. Each kind of failed write must leave memory and disk as
 * they were and name the file in its error. leftovers() lists names containing ".tmp-" so tests
 * can check that no temporary survives.
 */
#include "temp_folder.h"
#include "tw/errors.h"
#include "tw/key_value_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

class KeyValueStoreTest : public testing::Test {
protected:
    std::filesystem::path file() const { return folder.path() / "preferences.json"; }
    std::filesystem::path movedAside(int n) const {
        auto path = file();
        path += ".corrupt-" + std::to_string(n);
        return path;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            auto name = entry.path().filename().u8string();
            if (name.find(u8".tmp-") != std::u8string::npos)
                names.emplace_back(name.begin(), name.end());
        }
        return names;
    }

    TempFolder folder;
};

TEST_F(KeyValueStoreTest, ValuesSurviveAReload) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tidewink.win.pairedUserId", "u-1234567890abcdef"},
        {"umlauts", "Grüße aus Köln, Straße"},
        {"wide", "東京 · emoji 👋🏽 · זה"},
        {"escapes", "quote \" backslash \\ newline \n tab \t nul-free \x01"},
        {"empty", ""},
        {"Schlüssel ✓", "a key that is not ASCII"},
    };
    {
        tw::KeyValueStore store(folder.path());
        for (const auto& [key, value] : cases)
            store.setString(key, value);
        store.setString("gone", "soon");
        store.remove("gone");
        // Removing a key that was never there must not fail.
        store.remove("never there");
    }
    tw::KeyValueStore reloaded(folder.path());
    for (const auto& [key, value] : cases)
        EXPECT_EQ(reloaded.getString(key), value) << key;
    EXPECT_EQ(reloaded.getString("gone"), std::nullopt);
    // The file holds exactly the cases: "gone" was set and then removed, and no extra key was
    // written.
    EXPECT_EQ(json::parse(TempFolder::read(file())).size(), cases.size());
    EXPECT_THAT(leftovers(), testing::IsEmpty());
}

TEST_F(KeyValueStoreTest, AMissingFolderIsCreatedAtTheFirstWrite) {
    auto nested = folder.path() / "a" / "b";
    tw::KeyValueStore store(nested);
    EXPECT_EQ(store.getString("k"), std::nullopt);
    // Reading alone creates nothing; the folder appears only with the first write.
    EXPECT_FALSE(std::filesystem::exists(nested));
    store.setString("k", "v");
    EXPECT_EQ(tw::KeyValueStore(nested).getString("k"), "v");
}

TEST_F(KeyValueStoreTest, OtherValueKindsAreKeptWhenTheFileIsRewritten) {
    const auto others = json::parse(R"({"number": 5, "float": 2.5, "nested": {"list": [1, "x", null]},
                                        "flag": true, "nothing": null})");
    auto original = others;
    original["text"] = "old";
    TempFolder::write(file(), original.dump());

    tw::KeyValueStore store(folder.path());
    // getString answers only for string values; other kinds read as absent yet stay in the file.
    EXPECT_EQ(store.getString("number"), std::nullopt) << "a number is not a text";
    EXPECT_EQ(store.getString("nested"), std::nullopt);
    store.setString("text", "new");

    auto written = json::parse(TempFolder::read(file()));
    EXPECT_EQ(written["text"], "new");
    written.erase("text");
    // After setString, the only change on disk is the text key; every other value compares equal
    // to what was written first.
    EXPECT_EQ(written, others);
}

TEST_F(KeyValueStoreTest, AFileThatIsNotAnObjectIsMovedAsideAndTheStoreStartsEmpty) {
    // Covers an empty file, a truncated object, an array, a bare string, invalid UTF-8 bytes and
    // an embedded NUL, which the explicit length 10 keeps in the string.
    const std::vector<std::string> broken = {
        "",
        "{\"tidewink.win.pairedUserId\": \"u-1\"",
        "[1, 2]",
        "\"just a text\"",
        "{\"k\": \"\xff\xfe\"}",
        std::string("{\"k\"\0: 1}", 10),
    };
    for (const auto& content : broken) {
        // Each case starts from an empty folder, so the moved-aside file is always .corrupt-1.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        TempFolder::write(file(), content);

        testing::internal::CaptureStderr();
        tw::KeyValueStore store(folder.path());
        auto err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(store.getString("tidewink.win.pairedUserId"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_EQ(TempFolder::read(movedAside(1)), content);
        // Exactly one line goes to stderr, and it names where the file went.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_THAT(err, HasSubstr("preferences.json.corrupt-1"));

        // The store stays usable after the move: a write creates a fresh file that a new store
        // reads back.
        store.setString("k", "fresh");
        EXPECT_EQ(tw::KeyValueStore(folder.path()).getString("k"), "fresh");
    }
}

TEST_F(KeyValueStoreTest, EachBrokenFileIsKeptUnderANameOfItsOwn) {
    TempFolder::write(file(), "first broken");
    testing::internal::CaptureStderr();
    { tw::KeyValueStore store(folder.path()); }
    // Opening again moves this second broken file aside too, and it must take the next free number
    // rather than overwrite the first.
    TempFolder::write(file(), "second broken");
    { tw::KeyValueStore store(folder.path()); }
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(TempFolder::read(movedAside(1)), "first broken");
    EXPECT_EQ(TempFolder::read(movedAside(2)), "second broken");
}

TEST_F(KeyValueStoreTest, ATemporaryFileLeftByACrashIsIgnoredAndCleanedUp) {
    TempFolder::write(file(), R"({"k": "old"})");
    // A half-written temporary with the store's prefix must neither be read nor survive the
    // opening, while a .tmp- file under another name stays.
    TempFolder::write(folder.path() / "preferences.json.tmp-crashed", R"({"k": "ne)");
    TempFolder::write(folder.path() / "unrelated.tmp-file", "not ours");

    tw::KeyValueStore store(folder.path());
    EXPECT_EQ(store.getString("k"), "old");
    EXPECT_THAT(leftovers(), testing::ElementsAre("unrelated.tmp-file"));
    store.setString("k", "new");
    EXPECT_EQ(tw::KeyValueStore(folder.path()).getString("k"), "new");
}

// A write that cannot happen keeps memory as it was and raises an error that names the file.
void expectFailedWritesChangeNothing(tw::KeyValueStore& store) {
    // The error names the file but never the value being written. A failed remove afterwards must
    // also leave the in-memory value untouched.
    try {
        store.setString("k", "secret-new-value");
        ADD_FAILURE() << "the write did not fail";
    } catch (const tw::KeyValueStoreError& error) {
        auto name = store.file().u8string();
        EXPECT_THAT(error.what(), HasSubstr(std::string(name.begin(), name.end())));
        EXPECT_THAT(error.what(), Not(HasSubstr("secret-new-value")));
    }
    EXPECT_EQ(store.getString("k"), "old");
    EXPECT_THROW(store.remove("k"), tw::KeyValueStoreError);
    EXPECT_EQ(store.getString("k"), "old");
}

TEST_F(KeyValueStoreTest, AFailingReplaceKeepsTheOldValue) {
    TempFolder::write(file(), R"({"k": "old"})");
    tw::KeyValueStore store(folder.path());
    // A folder in the file's place: the temporary file is written and the rename over it fails.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "blocker");

    expectFailedWritesChangeNothing(store);
    EXPECT_THAT(leftovers(), testing::IsEmpty());
}

TEST_F(KeyValueStoreTest, AFolderThatCannotBeCreatedFailsTheWrite) {
    auto inner = folder.path() / "inner";
    std::filesystem::create_directories(inner);
    TempFolder::write(inner / "preferences.json", R"({"k": "old"})");
    tw::KeyValueStore store(inner);
    std::filesystem::remove_all(inner);
    // A plain file now sits at the folder's path, so creating the folder fails before any
    // temporary exists.
    TempFolder::write(inner, "a file where the folder was");

    expectFailedWritesChangeNothing(store);
}

#ifndef _WIN32
TEST_F(KeyValueStoreTest, AFailingWriteLeavesTheOldFileIntact) {
    const std::string old = R"({"k": "old"})";
    TempFolder::write(file(), old);
    tw::KeyValueStore store(folder.path());

    // A file size limit holds even for root, unlike folder permissions.
    rlimit saved{};
    // RLIMIT_FSIZE makes write fail once the temporary reaches 2 bytes. SIGXFSZ is ignored so the
    // process gets EFBIG instead of being killed.
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 2; // smaller than even "{}\n"
    setrlimit(RLIMIT_FSIZE, &tight);
    expectFailedWritesChangeNothing(store);
    // The limit and the signal handler are restored before the checks below write and read files
    // again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(TempFolder::read(file()), old);
    // The failed write unlinked its temporary, and a reload still yields the old value.
    EXPECT_THAT(leftovers(), testing::IsEmpty());
    EXPECT_EQ(tw::KeyValueStore(folder.path()).getString("k"), "old");
}

TEST_F(KeyValueStoreTest, AReadOnlyFolderFailsTheWrite) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempFolder::write(file(), R"({"k": "old"})");
    tw::KeyValueStore store(folder.path());
    // The owner may read and enter the folder but not create files in it, so making the temporary
    // fails.
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    expectFailedWritesChangeNothing(store);
}
#endif

TEST_F(KeyValueStoreTest, TextsThatAreNotUtf8AreRefused) {
    tw::KeyValueStore store(folder.path());
    store.setString("k", "old");
    // A truncated UTF-8 sequence in a value and a bad byte in a key both throw FormatError, and
    // the file keeps the old value.
    EXPECT_THROW(store.setString("k", "bad \xc3"), tw::FormatError);
    EXPECT_THROW(store.setString("bad \xff", "v"), tw::FormatError);
    EXPECT_EQ(tw::KeyValueStore(folder.path()).getString("k"), "old");
}

TEST_F(KeyValueStoreTest, WritesFromSeveralThreadsAllLand) {
    // Four threads each write ten distinct keys through one store. The reload checks that all 40
    // are on disk, so no write replaced the file with a view missing another thread's key.
    tw::KeyValueStore store(folder.path());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                store.setString("t" + std::to_string(t) + "-" + std::to_string(i), std::to_string(i));
        });
    for (auto& writer : writers)
        writer.join();
    tw::KeyValueStore reloaded(folder.path());
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reloaded.getString("t" + std::to_string(t) + "-" + std::to_string(i)),
                      std::to_string(i));
}

} // namespace
