#pragma once

#include "models/hook_event.h"
#include "tw/async/stream.h"
#include "tw/backend/firestore.h"

#include <string>
#include <vector>

namespace tidewink {

// The app's wrapper of the document store client: the live query of the paired user's newest hook
// events.
class FirestoreService {
public:
    explicit FirestoreService(tw::backend::Firestore& db) : _db(db) {}

    // The newest events of `userId`, newest first, at most 500, as a new list per snapshot. A
    // snapshot that holds a document HookEvent::fromFirestore refuses arrives as an error event in
    // place of its list; the next one is converted afresh. The listener runs from the subscription
    // to its cancellation; each call makes a query and a stream of its own.
    tw::Stream<std::vector<HookEvent>> eventsStream(const std::string& userId);

private:
    tw::backend::Firestore& _db;
};

} // namespace tidewink
