#pragma once

#include "tw/backend/native/auth_client.h"
#include "tw/backend/native/backend_error.h"
#include "tw/backend/native/document_store_client.h"
#include "tw/backend/native/query_cache.h"
#include "tw/backend/native/settings.h"
#include "tw/backend/query.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tw::backend::native {

// A live query over a REST interface that has no push: a thread of its own that polls cheaply and
// hands out the whole result whenever it changed.
//
// 1. The cached result for this user and query, when there is one, is delivered first (fromCache).
// 2. Then the server's result, unless it is the same as the one delivered.
// 3. Every pollInterval a probe asks for two things: the count of the query's documents (up to
//    probeCountLimit) and the first document of the query with its update time. Two billed reads.
//    Only when either differs from the last probe is the whole result read again, and delivered
//    when it differs from the last one delivered.
// 4. Every resyncInterval the whole result is read regardless; this catches the changes that the
//    probe cannot see (backend/README.md lists them).
//
// Transient failures (no connection, a cut or slow answer, the backend unavailable or overloaded)
// are retried after a back-off that doubles up to its maximum; the listener keeps running and its
// callers see nothing of it. A permanent failure (access refused, a missing index, an invalid
// query, a user who can no longer sign in) is delivered once, and the listener stops.
class QueryListener {
public:
    // Results as the backend returned them, in the query's order.
    using SnapshotHandler = std::function<void(const std::vector<StoredDocument>& documents, bool fromCache)>;
    using ErrorHandler = std::function<void(const BackendError& error)>;

    // Counted up to this many, a count stays within one billed read.
    static constexpr std::int64_t probeCountLimit = 1000;

    // Starts the thread. The handlers run on it, one at a time. `cache` may be null.
    QueryListener(QuerySpec query, std::shared_ptr<DocumentStoreClient> store,
                  std::shared_ptr<AuthClient> auth, std::shared_ptr<QueryCache> cache, ListenerTiming timing,
                  SnapshotHandler onSnapshot, ErrorHandler onError);
    // Stops and waits for the thread, which may be inside a request.
    ~QueryListener();
    QueryListener(const QueryListener&) = delete;
    QueryListener& operator=(const QueryListener&) = delete;

    // No handler runs once this returns, nor later. Does not wait for the thread. Any thread except
    // the handlers'.
    void stop();
    // True once the thread has ended (stopped, or after a permanent error).
    bool finished() const;

private:
    struct Probe {
        std::int64_t count = -1;
        std::string firstId;
        std::string firstUpdateTime;
        friend bool operator==(const Probe&, const Probe&) = default;
    };

    void run();
    Probe probe();
    void publish(std::vector<StoredDocument> documents, bool fromCache);
    void fail(const BackendError& error);
    // Waits `duration` or until stopped; false when stopped.
    bool pause(std::chrono::milliseconds duration);

    const QuerySpec query_;
    const std::shared_ptr<DocumentStoreClient> store_;
    const std::shared_ptr<AuthClient> auth_;
    const std::shared_ptr<QueryCache> cache_;
    const ListenerTiming timing_;
    const SnapshotHandler onSnapshot_;
    const ErrorHandler onError_;

    std::string uid_;
    nlohmann::json structured_;
    std::optional<std::vector<StoredDocument>> delivered_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool finished_ = false;
    // Held while a handler runs, so that stop() can promise that none runs after it.
    std::mutex delivering_;
    std::thread thread_;
};

} // namespace tw::backend::native
