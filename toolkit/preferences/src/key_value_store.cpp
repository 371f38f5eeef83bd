#include "tw/key_value_store.h"

#include "store_file.h"
#include "tw/app_data_folder.h"
#include "tw/errors.h"
#include "tw/preferences_testing.h"

#include <cstdio>
#include <memory>

namespace tw {
namespace {

void requireUtf8(std::string_view text, std::string_view what) {
    try {
        (void)nlohmann::ordered_json(std::string(text)).dump();
    } catch (const nlohmann::json::type_error&) {
        throw FormatError(std::string(what) + " is not valid UTF-8");
    }
}

} // namespace

KeyValueStore::KeyValueStore(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_ / fileName) {
    load();
}

namespace {

// The process-wide store. Never destroyed: a background write may still be running while the
// process ends, and the atomic replace makes cutting it short harmless.
struct SharedStore {
    std::mutex mutex;
    std::unique_ptr<KeyValueStore> store;
    std::optional<std::filesystem::path> folder;
};

SharedStore& sharedStore() {
    static auto* shared = new SharedStore;
    return *shared;
}

} // namespace

KeyValueStore& KeyValueStore::shared() {
    SharedStore& shared = sharedStore();
    std::lock_guard lock(shared.mutex);
    if (!shared.store)
        shared.store = std::make_unique<KeyValueStore>(shared.folder ? *shared.folder : appDataFolder());
    return *shared.store;
}

namespace testing {

void reopenSharedKeyValueStore(std::optional<std::filesystem::path> folder) {
    SharedStore& shared = sharedStore();
    std::lock_guard lock(shared.mutex);
    shared.store.reset();
    shared.folder = std::move(folder);
}

} // namespace testing

void KeyValueStore::load() {
    auto content = store_file::read(file_);
    store_file::removeLeftovers(file_);
    if (!content)
        return;
    auto parsed = nlohmann::ordered_json::parse(*content, nullptr, false);
    if (parsed.is_object()) {
        values_ = std::move(parsed);
        return;
    }
    // Keeping the broken file lets someone look at it later; the program itself starts over.
    std::string why;
    auto kept = store_file::moveAside(file_, why);
    if (kept)
        std::fprintf(stderr, "preferences: %s is not a JSON object; moved it to %s and started empty\n",
                     store_file::displayPath(file_).c_str(), store_file::displayPath(*kept).c_str());
    else
        std::fprintf(
            stderr, "preferences: %s is not a JSON object and could not be moved aside (%s); started empty\n",
            store_file::displayPath(file_).c_str(), why.c_str());
}

std::optional<std::string> KeyValueStore::getString(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
    requireUtf8(key, "The key");
    requireUtf8(value, "The value");
    std::lock_guard lock(mutex_);
    auto next = values_;
    next[std::string(key)] = std::string(value);
    persist(next);
    values_ = std::move(next);
}

void KeyValueStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (values_.find(key) == values_.end())
        return;
    auto next = values_;
    next.erase(std::string(key));
    persist(next);
    values_ = std::move(next);
}

void KeyValueStore::persist(const nlohmann::ordered_json& next) {
    store_file::replaceAtomically(file_, next.dump(2) + "\n");
}

} // namespace tw
