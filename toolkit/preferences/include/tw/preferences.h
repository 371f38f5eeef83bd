#pragma once

#include "tw/async/future.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class KeyValueStore;
namespace testing {
void reopenPreferences(std::optional<std::filesystem::path> folder);
}

// The key-value store as the app uses it from its UI thread: KeyValueStore::shared() with its
// disk work on a background thread of its own.
//
// Opening, writing and removing run one after the other on that thread, in the order of the
// calls, and each completes its Future as a new task on the UI thread. Reading is synchronous, from
// memory; it gives the old value until the write has replaced the file. UI thread only.
class Preferences {
public:
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The process-wide store, opened at the first call; the same object every time. Fails with
    // the opening's error (KeyValueStoreError), and opens again at the next call.
    static Future<std::reference_wrapper<Preferences>> obtain();

    // The text under `key`; none when absent or not a text.
    std::optional<std::string> getString(std::string_view key) const;

    // Stores `value` under `key`; completes once the file is replaced. Fails with
    // KeyValueStoreError when the write failed (the old value stays), or tw::FormatError for texts
    // that are not UTF-8.
    Future<void> setString(std::string key, std::string value);

    // Removes `key`; completes once the file is replaced (at once when it was absent). Fails with
    // KeyValueStoreError when the write failed (the key stays).
    Future<void> remove(std::string key);

    const std::filesystem::path& file() const;

private:
    friend void testing::reopenPreferences(std::optional<std::filesystem::path> folder);
    Preferences() = default;
    static Preferences& instance();
    static Future<std::reference_wrapper<Preferences>> adopt(Future<KeyValueStore*> opening);

    KeyValueStore* store_ = nullptr;
};

} // namespace tw
