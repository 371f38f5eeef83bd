/*
 * Builds queries by copying and extending a QuerySpec, and turns a spec into a live stream on the
 * document store event channel. Each event is decoded into a QuerySnapshot.
 */
#include "tw/backend/firestore.h"

#include "tw/backend/protocol.h"
#include "tw/channels/event_channel.h"

#include <nlohmann/json.hpp>

namespace tw::backend {

Query Query::where(std::string field, Value isEqualTo) const {
    // Copies first so that the query it is called on stays unchanged; each chained call extends
    // its own copy.
    Query next = *this;
    next.spec_.filters.push_back(EqualityFilter{std::move(field), std::move(isEqualTo)});
    return next;
}

Query Query::orderBy(std::string field, bool descending) const {
    Query next = *this;
    next.spec_.orders.push_back(FieldOrder{std::move(field), descending});
    return next;
}

Query Query::limit(std::int64_t count) const {
    Query next = *this;
    // Replaces any earlier limit: limit(5).limit(2) keeps 2.
    next.spec_.limit = count;
    return next;
}

Stream<QuerySnapshot> Query::snapshots() const {
    return EventChannel(std::string(protocol::firestoreChannel))
        .receiveStream(nlohmann::json{{"query", encodeQuerySpec(spec_)}})
        .map([](nlohmann::json event) {
            protocol::SnapshotData data = protocol::decodeSnapshot(event);
            return QuerySnapshot(std::move(data.documents), data.fromCache);
        });
}

Firestore& Firestore::instance() {
    static Firestore firestore;
    return firestore;
}

} // namespace tw::backend
