#pragma once

#include "models/hook_event.h"
#include "tw/async/future.h"
#include "tw/async/stream.h"
#include "tw/backend/firestore.h"

#include <string>
#include <vector>

namespace tidewink {

// The app's wrapper of the document store client: the live query of the paired user's newest hook
// events, and the pairing request, which does not touch the store.
class FirestoreService {
public:
    explicit FirestoreService(tw::backend::Firestore& db) : _db(db) {}

    // The newest events of `userId`, newest first, at most 500, as a new list per snapshot. A
    // snapshot that holds a document HookEvent::fromFirestore refuses arrives as an error event in
    // place of its list; the next one is converted afresh. The listener runs from the subscription
    // to its cancellation; each call makes a query and a stream of its own.
    tw::Stream<std::vector<HookEvent>> eventsStream(const std::string& userId);

    // Pairs this PC by the code the phone app shows, sending `idToken` as the credential, and
    // completes with the phone user's id. The request and its failures: services/pairing_request.h.
    tw::Future<std::string> pairDevice(const std::string& code, const std::string& idToken);

private:
    tw::backend::Firestore& _db;
};

} // namespace tidewink
