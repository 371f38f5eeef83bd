#include "tw/preferences.h"

#include "serial_worker.h"
#include "tw/key_value_store.h"
#include "tw/preferences_testing.h"

#include <future>
#include <stdexcept>

namespace tw {

using preferences::SerialWorker;

Preferences& Preferences::instance() {
    static Preferences preferences;
    return preferences;
}

Future<std::reference_wrapper<Preferences>> Preferences::obtain() {
    Preferences& self = instance();
    if (self.store_) {
        Completer<std::reference_wrapper<Preferences>> opened;
        Future<std::reference_wrapper<Preferences>> future = opened.future();
        opened.complete(std::ref(self));
        return future;
    }
    // Opening reads the file and may move a broken one aside: disk work, so on the worker. Calls
    // that come before the first has finished each get the same store.
    return adopt(SerialWorker::shared().run([] { return &KeyValueStore::shared(); }));
}

Future<std::reference_wrapper<Preferences>> Preferences::adopt(Future<KeyValueStore*> opening) {
    KeyValueStore* store = co_await std::move(opening);
    Preferences& self = instance();
    self.store_ = store;
    co_return std::ref(self);
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
    return store_->getString(key);
}

Future<void> Preferences::setString(std::string key, std::string value) {
    return SerialWorker::shared().run(
        [store = store_, key = std::move(key), value = std::move(value)] { store->setString(key, value); });
}

Future<void> Preferences::remove(std::string key) {
    return SerialWorker::shared().run([store = store_, key = std::move(key)] { store->remove(key); });
}

const std::filesystem::path& Preferences::file() const {
    return store_->file();
}

namespace testing {

void reopenPreferences(std::optional<std::filesystem::path> folder) {
    std::promise<void> reopened;
    SerialWorker::shared().post([&reopened, folder = std::move(folder)]() mutable {
        reopenSharedKeyValueStore(std::move(folder));
        reopened.set_value();
    });
    reopened.get_future().wait();
    Preferences::instance().store_ = nullptr;
}

} // namespace testing

} // namespace tw
