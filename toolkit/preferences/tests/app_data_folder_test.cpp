/*
 * Checks where appDataFolder points. On Windows it is a folder of the application's name directly
 * under roaming application data. Elsewhere it lies under XDG_CONFIG_HOME, or falls back to HOME's
 * .config, and the shared store's file lies in that folder.
 */
#include "tw/app_data_folder.h"
#include "tw/key_value_store.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

#ifdef _WIN32

TEST(AppDataFolder, IsTidewinkInTheRoamingApplicationData) {
    auto folder = tw::appDataFolder();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_EQ(folder.filename(), L"Tidewink");
    EXPECT_EQ(folder.parent_path().filename(), L"Roaming");
    EXPECT_TRUE(std::filesystem::is_directory(folder.parent_path()));
}

#else

// Sets an environment variable for the scope and puts the old value back afterwards.
class ScopedEnv {
public:
    // Records the old value, or none when the variable is unset, before changing it, so the
    // destructor can restore either case.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppDataFolder, FollowsTheXdgConfigFolder) {
    struct Case {
        std::optional<std::string> config;
        std::string expected;
    };
    // Only an absolute XDG_CONFIG_HOME is used; unset, empty and relative values all fall back to
    // HOME/.config.
    const Case cases[] = {
        {"/cfg", "/cfg/tidewink"},
        {std::nullopt, "/home/someone/.config/tidewink"},
        {"", "/home/someone/.config/tidewink"},
        {"relative/cfg", "/home/someone/.config/tidewink"},
    };
    ScopedEnv home("HOME", "/home/someone");
    for (const auto& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(tw::appDataFolder(), c.expected) << c.config.value_or("(unset)");
    }
}

TEST(AppDataFolder, TheSharedStoreLivesThere) {
    // The folder does not exist here: obtaining the shared store only fixes its path, and the same
    // object comes back each time.
    ScopedEnv config("XDG_CONFIG_HOME", "/nonexistent-tw-config");
    auto& store = tw::KeyValueStore::shared();
    EXPECT_EQ(&store, &tw::KeyValueStore::shared());
    EXPECT_EQ(store.file(), "/nonexistent-tw-config/tidewink/preferences.json");
}

#endif

} // namespace
