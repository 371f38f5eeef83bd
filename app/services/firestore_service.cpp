/*
 * Builds the paired user's live event query, turns each snapshot into HookEvent records, and
 * forwards pairing to the HTTP pairing request.
 */
#include "services/firestore_service.h"

#include "services/pairing_request.h"

namespace tidewink {

namespace {

constexpr const char* eventsCollection = "events";
constexpr const char* userIdField = "userId";
constexpr const char* timestampField = "timestamp";
constexpr std::int64_t eventsLimit = 500;

// Keeps the snapshot's order, newest first; a document that fromFirestore refuses throws out of
// the map function, and none of that snapshot's list is built.
std::vector<HookEvent> toEvents(const tw::backend::QuerySnapshot& snapshot) {
    std::vector<HookEvent> events;
    events.reserve(snapshot.size());
    for (const tw::backend::Document& document : snapshot.docs())
        events.push_back(HookEvent::fromFirestore(document));
    return events;
}

} // namespace

tw::Stream<std::vector<HookEvent>> FirestoreService::eventsStream(const std::string& userId) {
    return _db.collection(eventsCollection)
        .where(userIdField, tw::backend::Value(userId))
        .orderBy(timestampField, /*descending=*/true)
        .limit(eventsLimit)
        .snapshots()
        .map([](tw::backend::QuerySnapshot snapshot) { return toEvents(snapshot); });
}

tw::Future<std::string> FirestoreService::pairDevice(const std::string& code, const std::string& idToken) {
    return requestPairing(code, idToken);
}

} // namespace tidewink
