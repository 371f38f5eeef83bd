#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw {

// A write of the store's file that did not happen. Its text names the file and the cause, never
// the values.
class KeyValueStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The persistent key-value store: text values under text keys, kept in one JSON object file.
//
// The file is read once, when the store is opened. Every write replaces the whole file atomically
// (a temporary file in the same folder, flushed to disk, then renamed over the old one), so a crash
// leaves either the old or the new content. Memory follows the disk: a write that fails leaves the
// value in memory as it was and raises KeyValueStoreError. Values of other JSON kinds that another
// writer put into the file are kept as they are when the file is rewritten; reading one as text
// gives none.
//
// A file that is not a JSON object is moved aside (never over an earlier moved-aside file), the
// store starts empty, and one line on standard error says so.
//
// All operations may be called from any thread; writes are serialised.
class KeyValueStore {
public:
    static constexpr std::string_view fileName = "preferences.json";

    // Opens the store kept in `folder`, which is created at the first write. Throws
    // KeyValueStoreError when an existing file cannot be read.
    explicit KeyValueStore(std::filesystem::path folder);

    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The process-wide store in appDataFolder(), opened at the first call; the same store every
    // time. A failed opening raises its error and is tried again at the next call.
    static KeyValueStore& shared();

    // The text under `key`; none when the key is absent or holds a value that is not a text.
    std::optional<std::string> getString(std::string_view key) const;

    // Stores `value` under `key` and persists the file before returning. `key` and `value` must be
    // valid UTF-8 (tw::FormatError otherwise, nothing changed).
    void setString(std::string_view key, std::string_view value);

    // Removes `key` and persists the file; removing an absent key writes nothing.
    void remove(std::string_view key);

    const std::filesystem::path& file() const noexcept { return file_; }

private:
    void load();
    void persist(const nlohmann::ordered_json& next);

    std::filesystem::path folder_;
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

} // namespace tw
