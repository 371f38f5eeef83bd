#pragma once

// For tests only: a fresh process-wide key-value store, so that each test starts from its own file.

#include <filesystem>
#include <optional>

namespace tw::testing {

// Closes KeyValueStore::shared(); the next call opens the store in `folder` (appDataFolder() when
// none). Any thread; nothing may be using the store.
void reopenSharedKeyValueStore(std::optional<std::filesystem::path> folder);

// The same for the app's Preferences: waits until the writes already handed over have landed,
// then closes the store; the next Preferences::obtain() opens it in `folder`. UI thread.
void reopenPreferences(std::optional<std::filesystem::path> folder);

} // namespace tw::testing
