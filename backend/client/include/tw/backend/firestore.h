#pragma once

#include "tw/async/stream.h"
#include "tw/backend/query.h"
#include "tw/backend/value.h"

#include <cstdint>
#include <string>
#include <vector>

// The app side of the document store client, over the DocumentStorePlugin bridge: a query built
// as a value, and its live snapshots. UI thread.
namespace tw::backend {

// One result of a live query: its documents in the query's order, each with its id and typed
// data. Every snapshot is the whole result, never a difference.
class QuerySnapshot {
public:
    QuerySnapshot(std::vector<Document> docs, bool fromCache)
        : docs_(std::move(docs)), fromCache_(fromCache) {}

    const std::vector<Document>& docs() const noexcept { return docs_; }
    std::vector<Document>& docs() noexcept { return docs_; }
    std::size_t size() const noexcept { return docs_.size(); }
    // True when the result came from the local cache rather than the server.
    bool isFromCache() const noexcept { return fromCache_; }

private:
    std::vector<Document> docs_;
    bool fromCache_;
};

class Query {
public:
    explicit Query(QuerySpec spec) : spec_(std::move(spec)) {}

    // A copy of this query with one more condition, order or the limit.
    Query where(std::string field, Value isEqualTo) const;
    Query orderBy(std::string field, bool descending = false) const;
    Query limit(std::int64_t count) const;

    // The live results. Subscribing starts the listener on the native side, cancelling stops it.
    // The first snapshot may come from the local cache; then a new one whenever the result
    // changed. A permanent failure (access refused: "permission-denied", a missing index:
    // "failed-precondition") is one error event and the end of the stream; transient failures are
    // retried on the native side and never show.
    Stream<QuerySnapshot> snapshots() const;

    const QuerySpec& spec() const noexcept { return spec_; }

protected:
    QuerySpec spec_;
};

class CollectionReference : public Query {
public:
    explicit CollectionReference(std::string path)
        : Query(QuerySpec{std::move(path), {}, {}, std::nullopt}) {}
};

class Firestore {
public:
    // The document store client of the default app and its default database.
    static Firestore& instance();

    // A top-level collection.
    CollectionReference collection(std::string path) const { return CollectionReference(std::move(path)); }

private:
    Firestore() = default;
};

} // namespace tw::backend
