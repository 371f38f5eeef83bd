/*
 * Runs one query on its own thread and hands each new result to a snapshot callback, with cheap
 * polling between full reads. The thread first publishes any cached result for the current user
 * and then loops. In each pass a probe (a count and the first document) decides whether to run the
 * whole query, and a full read is forced at least once every resync interval. Transient errors
 * wait with a growing, jittered back-off, while permanent ones go to the error callback and end
 * the loop. stop wakes the sleeping thread and, by taking delivering_, waits for a callback in
 * progress; the destructor then joins.
 */
#include "tw/backend/native/query_listener.h"

#include <algorithm>
#include <random>

namespace tw::backend::native {

namespace {

// Two results are the same when they hold the same versions of the same documents in the same
// order: every write gives a document a new update time.
bool sameVersions(const std::vector<StoredDocument>& a, const std::vector<StoredDocument>& b) {
    // std::equal with both end iterators also compares lengths, so a shorter list never equals a
    // longer one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const StoredDocument& x, const StoredDocument& y) {
                          return x.document.id == y.document.id && x.updateTime == y.updateTime;
                      });
}

// The back-off after the n-th failure in a row: initial × 2^(n-1), at most the maximum, drawn
// between half and all of it so that many clients do not retry in step.
std::chrono::milliseconds backoff(const ListenerTiming& timing, int failures) {
    // With an initial wait of 1 s and a maximum of 30 s, the third failure doubles twice to 4 s,
    // and the draw falls between 2 s and 4 s. Doubling stops once the maximum is reached.
    auto wait = timing.backoffInitial;
    for (int i = 1; i < failures && wait < timing.backoffMax; ++i)
        wait *= 2;
    wait = std::min(wait, timing.backoffMax);
    // There is one generator per thread, seeded once, so listeners on different threads share no
    // state.
    static thread_local std::minstd_rand random{std::random_device{}()};
    // The upper bound is at least 1 so that a zero wait still gives a valid range; a 1 ms wait
    // draws 0 or 1.
    std::uniform_int_distribution<long long> spread(wait.count() / 2, std::max<long long>(wait.count(), 1));
    return std::chrono::milliseconds(spread(random));
}

} // namespace

QueryListener::QueryListener(QuerySpec query, std::shared_ptr<DocumentStoreClient> store,
                             std::shared_ptr<AuthClient> auth, std::shared_ptr<QueryCache> cache,
                             ListenerTiming timing, SnapshotHandler onSnapshot, ErrorHandler onError)
    : query_(std::move(query)), store_(std::move(store)), auth_(std::move(auth)), cache_(std::move(cache)),
      timing_(timing), onSnapshot_(std::move(onSnapshot)), onError_(std::move(onError)) {
    // The thread starts in the body, after every member it reads has been initialised.
    thread_ = std::thread([this] { run(); });
}

QueryListener::~QueryListener() {
    stop();
    if (thread_.joinable())
        thread_.join();
}

void QueryListener::stop() {
    // delivering_ is taken before mutex_, in the same order as in publish and fail, so stop blocks
    // until any callback in progress returns.
    std::lock_guard delivering(delivering_);
    std::lock_guard lock(mutex_);
    stopped_ = true;
    wake_.notify_all();
}

bool QueryListener::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool QueryListener::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // Returns false when stop has been called, before or during the wait; the predicate also
    // covers spurious wake-ups.
    return !wake_.wait_for(lock, duration, [this] { return stopped_; });
}

void QueryListener::publish(std::vector<StoredDocument> documents, bool fromCache) {
    // An unchanged result is not handed on again, so a cached result that matches the first read
    // gives one snapshot, not two.
    if (delivered_ && sameVersions(*delivered_, documents))
        return;
    std::lock_guard delivering(delivering_);
    {
        std::lock_guard lock(mutex_);
        // This is checked while delivering_ is held, so nothing more is delivered once stop has
        // returned.
        if (stopped_)
            return;
    }
    onSnapshot_(documents, fromCache);
    delivered_ = std::move(documents);
}

void QueryListener::fail(const BackendError& error) {
    std::lock_guard delivering(delivering_);
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
    }
    onError_(error);
}

QueryListener::Probe QueryListener::probe() {
    // The limit is removed for the count, so a document added or removed beyond the query's limit
    // still changes the probe.
    nlohmann::json unlimited = structured_;
    unlimited.erase("limit");
    nlohmann::json first = unlimited;
    // The first document in the query's order is fetched with its update time, so an edit to it
    // shows even when the count stays the same.
    first["limit"] = 1;
    Probe probe;
    probe.count = store_->count(unlimited, probeCountLimit);
    const std::vector<StoredDocument> newest = store_->runQuery(first);
    if (!newest.empty()) {
        probe.firstId = newest.front().document.id;
        probe.firstUpdateTime = newest.front().updateTime;
    }
    return probe;
}

void QueryListener::run() {
    try {
        // A query that cannot become a structured query is reported once as permanent, and the
        // listener ends without polling.
        structured_ = toStructuredQuery(query_);
    } catch (const std::exception& error) {
        fail(BackendError(BackendError::Service::Firestore, "invalid-argument", error.what(),
                          BackendError::Severity::Permanent));
        std::lock_guard lock(mutex_);
        finished_ = true;
        return;
    }
    // An empty uid is used when nobody is signed in, so signed-out results get their own cache
    // files.
    uid_ = auth_->currentUid().value_or("");
    if (cache_) {
        if (std::optional<std::vector<StoredDocument>> cached = cache_->load(uid_, structured_))
            publish(std::move(*cached), true);
    }
    std::optional<std::vector<StoredDocument>> stored;
    // stored tracks what the cache file holds, so an unchanged result is not written again.
    if (delivered_)
        stored = delivered_;

    std::optional<Probe> reference;
    auto lastSync = std::chrono::steady_clock::now();
    int failures = 0;
    while (true) {
        try {
            const bool resync =
                !reference || std::chrono::steady_clock::now() - lastSync >= timing_.resyncInterval;
            // The probe comes before the read it stands for: a change after it shows in the next.
            Probe now = probe();
            if (resync || now != *reference) {
                std::vector<StoredDocument> result = store_->runQuery(structured_);
                // The result is saved before it is published, and only when its versions differ
                // from the stored ones.
                if (cache_ && !(stored && sameVersions(*stored, result))) {
                    cache_->save(uid_, structured_, result);
                    stored = result;
                }
                publish(std::move(result), false);
                lastSync = std::chrono::steady_clock::now();
            }
            // The probe is kept even when the read was skipped, because it is the baseline for the
            // next comparison.
            reference = now;
            failures = 0;
            if (!pause(timing_.pollInterval))
                break;
        } catch (const BackendError& error) {
            // Only Permanent ends the listener; Transient and Unauthenticated errors are retried
            // after the back-off.
            if (error.severity() == BackendError::Severity::Permanent) {
                fail(error);
                break;
            }
            // failures is incremented before the wait, so the first failure waits around the
            // initial back-off; a successful pass resets it to 0.
            if (!pause(backoff(timing_, ++failures)))
                break;
        } catch (const std::exception& error) {
            // Nothing else is expected here; should it happen, it must not pass in silence.
            fail(BackendError(BackendError::Service::Firestore, "internal", error.what(),
                              BackendError::Severity::Permanent));
            break;
        }
    }
    // finished_ is set on every way out of run, under the mutex that finished() reads.
    std::lock_guard lock(mutex_);
    finished_ = true;
}

} // namespace tw::backend::native
