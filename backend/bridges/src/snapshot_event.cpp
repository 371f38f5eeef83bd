/*
 * Turns a listener's documents into the stream event: each document is encoded in the result's
 * order and its update time is left out.
 */
#include "snapshot_event.h"

#include "tw/backend/protocol.h"

namespace tw::backend::bridges {

nlohmann::json snapshotEvent(const std::vector<native::StoredDocument>& documents, bool fromCache) {
    nlohmann::json list = nlohmann::json::array();
    for (const native::StoredDocument& stored : documents)
        list.push_back(protocol::encodeSnapshotDocument(stored.document));
    return nlohmann::json{{"documents", std::move(list)}, {"fromCache", fromCache}};
}

} // namespace tw::backend::bridges
